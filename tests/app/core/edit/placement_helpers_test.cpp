// The program's own copy of the piecewise-constant distribution, and the client objects
// behind choice entries.

#include "app/core/edit/choice_data.h"

#include "sampling/regular_distribution_1d.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One table row: the weights fed in, the expected normalised running sums (one entry more than
// there are weights), the expected total weight and the expected reciprocal of the count.
struct distribution_row_t {
    const char* what;
    std::vector<float> weights;
    std::vector<float> table;
    float integral, inv_count;
};

TEST(ProgramDistribution, BuildsTheNormalisedTable)
{
    // The test namespace macro must name the very type the application uses, so these checks cover
    // the program's own copy.
    static_assert(std::is_same_v<VORTA_NS::regular_distribution_1d, vorta_app::regular_distribution_1d>);
    const distribution_row_t rows[] = {
        {"1, 3", {1.f, 3.f}, {0.f, 0.25f, 1.f}, 4.f, 0.5f},
        {"no weights", {}, {0.f}, 0.f, 0.f},
        {"all zero keeps the running sums", {0.f, 0.f}, {0.f, 0.f, 0.f}, 0.f, 0.5f},
        // 1/3 as one exact division: 1 · (1/3) and 2 · (1/3) in float.
        {"thirds", {1.f, 1.f, 1.f}, {0.f, 1.f / 3.f, 2.f * (1.f / 3.f), 1.f}, 3.f, 1.f / 3.f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // For weights 1 and 3 the running sums 0, 1, 4 are divided by the total 4, giving 0, 0.25
        // and 1, and two weights give an inverse count of 0.5. With all-zero weights the total is
        // 0 and the sums stay as they are.
        const VORTA_NS::regular_distribution_1d d(r.weights);
        ASSERT_EQ(d.count(), static_cast<int>(r.weights.size()));
        for (std::size_t i = 0; i < r.table.size(); ++i)
            EXPECT_EQ(d.cdf()[i], r.table[i]) << "entry " << i;
        EXPECT_EQ(d.integral(), r.integral);
        EXPECT_EQ(d.inv_count(), r.inv_count);
        // Every row, the empty one included, must hand back a table whose start lies on a 64-byte
        // boundary.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d.cdf()) % 64, 0u) << "64-byte aligned";
    }
    // A default-built distribution has count 2 and a middle entry of 0.5, as two equal weights
    // would give.
    const VORTA_NS::regular_distribution_1d two;
    EXPECT_EQ(two.count(), 2);
    EXPECT_EQ(two.cdf()[1], 0.5f);
    VORTA_NS::regular_distribution_1d again;
    const float w[] = {3.f, 1.f};
    // init from an iterator range replaces the default table: weights 3 and 1 give 3 / 4 = 0.75.
    again.init(w, w + 2);
    EXPECT_EQ(again.cdf()[1], 0.75f) << "re-initialised from a range";
}

TEST(ChoiceData, OneObjectPerValueInOrder)
{
    // out starts with a stale null entry, so a size of exactly 3 shows the call replaces its
    // contents instead of appending; the returned pointer must be the start of out's storage.
    std::vector<wxClientData*> out{nullptr};
    wxClientData** first = app::make_choice_data({"min", "max", "pivot"}, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(first, out.data());
    // The test takes ownership of the created objects here so they are deleted at the end of the
    // test.
    std::vector<std::unique_ptr<wxClientData>> owned(out.begin(), out.end());
    EXPECT_EQ(static_cast<app::ChoiceData*>(out[0])->value, plexo::ustring("min"));
    EXPECT_EQ(static_cast<app::ChoiceData*>(out[2])->value, plexo::ustring("pivot"));
    // An empty value list returns null and leaves out empty.
    EXPECT_EQ(app::make_choice_data({}, out), nullptr);
    EXPECT_TRUE(out.empty());
}

} // namespace
