#include "sampling/regular_distribution_1d.h"
#include "sampling/regular_distribution_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace VORTA_NS;

namespace {

std::vector<float> table_of(const regular_distribution_1d& d) { return {d.cdf(), d.cdf() + d.count() + 1}; }

}  // namespace

TEST(RegularDistribution1d, BuildsNormalisedCumulativeTables)
{
    struct Case {
        std::vector<float> weights;
        std::vector<float> table;
        float integral;
        float inv_count;
    };
    const Case cases[] = {
        {{1, 3}, {0, 0.25f, 1}, 4, 0.5f},
        {{2, 2, 4}, {0, 0.25f, 0.5f, 1}, 8, 1.0f / 3},
        {{}, {0}, 0, 0},             // empty: just the leading 0
        {{0, 0, 0}, {0, 0, 0, 0}, 0, 1.0f / 3},  // zero sum: left as it is
    };
    for (const auto& c : cases) {
        const regular_distribution_1d d(c.weights);
        EXPECT_EQ(d.count(), static_cast<int>(c.weights.size()));
        EXPECT_EQ(d.integral(), c.integral);
        EXPECT_FLOAT_EQ(d.inv_count(), c.inv_count);
        const auto t = table_of(d);
        ASSERT_EQ(t.size(), c.table.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_FLOAT_EQ(t[i], c.table[i]) << "entry " << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d.cdf()) % 64, 0u);
    }

    // The default is two equal cells.
    const regular_distribution_1d def;
    EXPECT_EQ(def.count(), 2);
    EXPECT_EQ(def.integral(), 2.0f);
    EXPECT_EQ(def.inv_count(), 0.5f);
    EXPECT_EQ(table_of(def), (std::vector<float>{0, 0.5f, 1}));

    // A NaN sum is "not zero": the table is scaled (and becomes NaN) rather than kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const regular_distribution_1d bad(std::vector<float>{1, nan});
    EXPECT_TRUE(std::isnan(bad.integral()));
    EXPECT_TRUE(std::isnan(bad.cdf()[1]));

    // init replaces the previous table.
    regular_distribution_1d d;
    d.init(std::vector<float>{5});
    EXPECT_EQ(table_of(d), (std::vector<float>{0, 1}));
    EXPECT_EQ(d.integral(), 5.0f);
}

TEST(RegularDistribution1d, SamplesByInvertingTheTable)
{
    const regular_distribution_1d d(std::vector<float>{1, 3});
    struct Case {
        float u;
        int cell;
        float x, pdf;
    };
    const Case cases[] = {
        {0.0f, 0, 0.0f, 0.5f},
        {0.125f, 0, 0.25f, 0.5f},
        {0.25f, 0, 0.5f, 0.5f},  // the boundary belongs to the lower cell
        {0.625f, 1, 0.75f, 1.5f},
        {1.0f, 1, 1.0f, 1.5f},
    };
    for (const auto& c : cases) {
        int cell = -1;
        const auto s = d.sample(c.u, cell);
        EXPECT_EQ(cell, c.cell) << "u = " << c.u;
        EXPECT_FLOAT_EQ(s.x, c.x) << "u = " << c.u;
        EXPECT_FLOAT_EQ(s.pdf, c.pdf) << "u = " << c.u;
    }

    // A cell of zero weight is never entered from above; in an all-zero distribution no
    // entry reaches u, so the last cell answers with its left edge and density 0.
    const regular_distribution_1d gap(std::vector<float>{1, 0, 1});
    int cell = -1;
    auto s = gap.sample(0.5f, cell);
    EXPECT_EQ(cell, 0);
    EXPECT_FLOAT_EQ(s.x, 1.0f / 3);
    const regular_distribution_1d zero(std::vector<float>{0, 0});
    s = zero.sample(0.3f, cell);
    EXPECT_EQ(cell, 1);
    EXPECT_EQ(s.x, 0.5f);
    EXPECT_EQ(s.pdf, 0.0f);

    // An empty distribution answers without reading past its one-entry table.
    const regular_distribution_1d empty(std::vector<float>{});
    s = empty.sample(0.7f, cell);
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(s.pdf, 0.0f);
}

TEST(RegularDistribution1d, SampleDensityMatchesTheWeights)
{
    // Random weights: the sampled x lies in the chosen cell, and its density is the cell's
    // weight over the mean weight; x is the inverse of the piecewise-linear CDF.
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> w(0.1f, 5.0f), uni(0.0f, 1.0f);
    std::vector<float> weights(37);
    for (float& v : weights)
        v = w(gen);
    const regular_distribution_1d d(weights);
    double sum = 0;
    for (float v : weights)
        sum += v;
    for (int i = 0; i < 1000; ++i) {
        const float u = uni(gen);
        int cell = -1;
        const auto s = d.sample(u, cell);
        ASSERT_GE(cell, 0);
        ASSERT_LT(cell, 37);
        EXPECT_GE(s.x, cell / 37.0f - 1e-6f);
        EXPECT_LE(s.x, (cell + 1) / 37.0f + 1e-6f);
        EXPECT_NEAR(s.pdf, weights[cell] * 37 / sum, 1e-4);
        double below = 0;
        for (int k = 0; k < cell; ++k)
            below += weights[k];
        const double cdf_at_x = (below + weights[cell] * (s.x * 37 - cell)) / sum;
        EXPECT_NEAR(cdf_at_x, u, 1e-5);
    }
}

TEST(RegularDistribution2d, SamplesRowsByTheMarginalAndColumnsWithinThem)
{
    // 3 columns × 2 rows; weights row by row.
    const std::vector<float> w = {1, 2, 1, 0, 4, 0};
    const regular_distribution_2d d(w.data(), w.data() + w.size(), 3);
    EXPECT_EQ(d.width(), 3);
    EXPECT_EQ(d.height(), 2);
    ASSERT_EQ(d.rows().size(), 2u);
    EXPECT_EQ(d.marginal().count(), 2);
    EXPECT_EQ(d.marginal().integral(), 8.0f);
    EXPECT_FLOAT_EQ(d.marginal().cdf()[1], 0.5f);

    // Density of the cell holding (x, y): weight · cells / total.
    struct Case {
        float x, y, pdf;
    };
    for (const auto& c : {Case{0.1f, 0.2f, 0.75f}, Case{0.5f, 0.2f, 1.5f}, Case{0.5f, 0.9f, 3.0f},
                          Case{0.1f, 0.9f, 0.0f}, Case{1.0f, 1.0f, 0.0f}}) {
        EXPECT_FLOAT_EQ(d.pdf({c.x, c.y}), c.pdf) << c.x << "," << c.y;
    }
    // A NaN or a coordinate far beyond the int range counts as cell 0.
    EXPECT_FLOAT_EQ(d.pdf({std::numeric_limits<float>::quiet_NaN(), 0.2f}), 0.75f);
    EXPECT_FLOAT_EQ(d.pdf({0.1f, 1e30f}), 0.75f);

    std::mt19937 gen(11);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    for (int i = 0; i < 500; ++i) {
        const auto s = d.sample(uni(gen), uni(gen));
        EXPECT_GT(s.pdf, 0.0f);
        EXPECT_FLOAT_EQ(s.pdf, d.pdf(s.p)) << s.p.x << "," << s.p.y;
    }
}

TEST(RegularDistribution2d, DegenerateGrids)
{
    // A remainder shorter than a row is ignored.
    const std::vector<float> seven = {1, 1, 1, 1, 1, 1, 9};
    const regular_distribution_2d d(seven.data(), seven.data() + 7, 3);
    EXPECT_EQ(d.height(), 2);
    EXPECT_EQ(d.marginal().integral(), 6.0f);

    // No columns: no rows, and sampling answers with density 0 instead of dividing by 0.
    const regular_distribution_2d none(seven.data(), seven.data() + 7, 0);
    EXPECT_EQ(none.height(), 0);
    EXPECT_EQ(none.sample(0.5f, 0.5f).pdf, 0.0f);
    EXPECT_EQ(none.pdf({0.5f, 0.5f}), 0.0f);
}
