// The outliner's sibling order under the standard library's debug mode (this program is
// built with _GLIBCXX_DEBUG), which checks that a sort's comparison is irreflexive and
// that sorted ranges are sorted. The order of path nodes is the order of their sort keys,
// so the keys are sorted here: path nodes live in the scene graph's library, which is
// built without the debug mode.

#include "app/core/outliner/outliner_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(OutlinerOrderDebug, AThousandRandomNamesSortCleanly)
{
#ifndef _GLIBCXX_DEBUG
    GTEST_FAIL() << "built without the debug mode";
#endif
    std::mt19937 random(11);
    const std::string alphabet = std::string("aAzZ_ ") + char(0xC3) + char(0xA9) + char(0xFF);
    std::vector<app::outliner_sort_key_t> keys;
    for (int i = 0; i < 1000; ++i) {
        std::string name;
        for (int n = int(random() % 5); n > 0; --n)
            name += alphabet[random() % alphabet.size()];
        keys.push_back({random() % 8 == 0, name});
    }
    keys.push_back({true, "Same"});
    keys.push_back({true, "Same"}); // two main assets of one name
    auto sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    const auto first_other = std::find_if(sorted.begin(), sorted.end(), [](const auto& k) { return !k.main; });
    EXPECT_TRUE(std::all_of(first_other, sorted.end(), [](const auto& k) { return !k.main; })) << "main assets first";
    std::stable_sort(keys.begin(), keys.end());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Lookups that require a sorted range check it in this mode too.
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), app::outliner_sort_key_t{true, "Same"}));
}

} // namespace
