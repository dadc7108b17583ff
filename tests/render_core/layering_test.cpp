// The render core's folders form one-way layers, listed lowest first in
// render_core/LAYERS.md: a file includes headers of its own folder and of lower layers only.

#include "support/folder_layers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace folder_layers;

TEST(layering, every_include_of_the_render_core_reaches_its_own_folder_or_a_lower_layer)
{
    // The source root comes from the LUMIVEX_SOURCE_DIR macro, so the check reads the real tree.
    const fs::path root = fs::path(LUMIVEX_SOURCE_DIR) / "render_core";
    std::ifstream list(root / "LAYERS.md");
    ASSERT_TRUE(list) << "render_core/LAYERS.md";
    const layer_map layers = read_layers(list);
    // More than ten layers guards against a misread list that would map only a few folders and
    // pass trivially.
    ASSERT_GT(layers.size(), 10u);
    // layer_violations is called a second time only to print the list when the check fails.
    EXPECT_EQ(layer_violations(root, layers), std::vector<std::string>{}) << joined(layer_violations(root, layers));
}

// A small tree: `low` below `mid` and `side` (one layer), `top` above them.
struct include_case {
    const char* what;
    const char* file;
    // The quoted header written into file, as a path relative to the test root.
    const char* include;
    // Whether the include should give no violations.
    bool allowed;
};

class layering_rules : public ::testing::TestWithParam<include_case> {};

TEST_P(layering_rules, an_include_passes_only_when_it_goes_down_or_stays_in_its_folder)
{
    const auto& c = GetParam();
    const fs::path root = fs::path(::testing::TempDir()) / ("layering_" + std::to_string(::getpid()));
    // Leftovers from an earlier run are removed first so they cannot add violations.
    fs::remove_all(root);
    for (const char* folder : {"low", "mid", "side", "top"})
        fs::create_directories(root / folder);
    std::ofstream(root / "root.h") << "#pragma once\n";
    // Every case also includes <vector> and "other/lib.h". The allowed cases pass only if neither
    // of them is reported.
    std::ofstream(root / c.file) << "#include \"" << c.include << "\"\n#include <vector>\n#include \"other/lib.h\"\n";
    // "." puts files at the root into the lowest layer together with low, and mid and side share
    // one layer. A root file including low/b.h is therefore a sideways include and is refused.
    std::istringstream list("# layers\n- . low\n- mid side\n- top\n");
    const auto violations = layer_violations(root, read_layers(list));
    // The tree is removed before the check, so a failing expectation leaves no files behind.
    fs::remove_all(root);
    EXPECT_EQ(violations.empty(), c.allowed) << c.what << "\n" << joined(violations);
}

INSTANTIATE_TEST_SUITE_P(cases, layering_rules,
                         ::testing::Values(include_case{"down one layer", "mid/a.cpp", "low/b.h", true},
                                           include_case{"down two layers", "top/a.h", "low/b.h", true},
                                           include_case{"own folder", "mid/a.cpp", "mid/b.h", true},
                                           include_case{"a root file from a folder", "mid/a.h", "root.h", true},
                                           include_case{"up one layer", "low/a.h", "mid/b.h", false},
                                           include_case{"a root file into a folder of its layer", "root2.h", "low/b.h", false},
                                           include_case{"sideways in one layer", "mid/a.cpp", "side/b.h", false},
                                           include_case{"up two layers", "low/a.cpp", "top/b.h", false}));

TEST(layering, a_folder_missing_from_the_list_is_reported)
{
    const fs::path root = fs::path(::testing::TempDir()) / ("layering_folder_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "low");
    fs::create_directories(root / "new_folder");
    std::istringstream list("- low\n");
    // new_folder is not in the list, which must give exactly one violation that names it.
    const auto violations = layer_violations(root, read_layers(list));
    fs::remove_all(root);
    ASSERT_EQ(violations.size(), 1u) << joined(violations);
    EXPECT_NE(violations[0].find("new_folder"), std::string::npos);
}

} // namespace
