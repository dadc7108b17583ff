#include "guiding/canonical_map.h"
#include "guiding/d_tree.h"
#include "guiding/d_tree_sampler.h"
#include "guiding/d_tree_wrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace VORTA_NS;
using namespace VORTA_NS::path_guiding;

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// A tree with a strongly uneven distribution: two rounds of recording and refinement, so
// that the sampling topology is several levels deep in the bright region only.
d_tree_t make_uneven_tree()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    auto fill = [&](d_tree_t& t) {
        for (int i = 0; i < 20000; ++i) {
            const math::vec2f p(uniform(rng), uniform(rng));
            t.record_irradiance(p, 0.1f, 1.0f);  // dim everywhere
        }
        for (int i = 0; i < 20000; ++i) {
            const math::vec2f p(0.7f + 0.05f * uniform(rng), 0.2f + 0.1f * uniform(rng));
            t.record_irradiance(p, 5.0f, 1.0f);  // a bright spot
        }
        t.build();
    };
    d_tree_t first;
    d_tree_t empty;
    first.reset(empty, 20, 0.01f);
    fill(first);
    d_tree_t second;
    second.reset(first, 20, 0.01f);
    fill(second);
    return second;
}

// ∫ pdf over the cell [x0, x1) × [y0, y1) by midpoints of a grid finer than any leaf.
double integrate_pdf(const d_tree_t& t, float x0, float x1, float y0, float y1, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const math::vec2f p(x0 + (x1 - x0) * (i + 0.5f) / n, y0 + (y1 - y0) * (j + 0.5f) / n);
            sum += t.pdf(p);
        }
    return sum * (x1 - x0) * (y1 - y0) / (double(n) * n);
}

} // namespace

TEST(CanonicalMap, MapsDirectionsToTheUnitSquareAndBack)
{
    struct Case {
        math::vec3f direction;
        math::vec2f point;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{0, 0, 1}, {1, 0}},
        {{-1, 0, 0}, {0.5f, 0.5f}},
        {{0, -1, 0}, {0.5f, 0.75f}},
        {{0, 1, 0}, {0.5f, 0.25f}},
        {{0, 0, -1}, {0, 0}},
        {{nan, 0, 1}, {0, 0}},
        {{0, std::numeric_limits<float>::infinity(), 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        const math::vec2f p = canonical_point(c.direction);
        EXPECT_NEAR(p.x, c.point.x, 1e-6f) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        EXPECT_NEAR(p.y, c.point.y, 1e-6f) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
    }

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    for (int i = 0; i < 1000; ++i) {
        const math::vec2f p(uniform(rng), uniform(rng));
        const math::vec3f d = canonical_direction(p);
        EXPECT_NEAR(math::length(d), 1.0f, 1e-5f);
        const math::vec2f q = canonical_point(d);
        EXPECT_NEAR(q.x, p.x, 1e-5f);
        // φ wraps: compare on the circle.
        EXPECT_NEAR(std::remainder(q.y - p.y, 1.0f), 0.0f, 1e-5f);
    }
}

TEST(DTree, ResetOfAnEmptyTreeGivesAUniformTreeOfDepthFour)
{
    d_tree_t empty;
    d_tree_t tree;
    tree.reset(empty, 20, 0.01f);
    EXPECT_EQ(tree.node_count(), 85u);  // 1 + 4 + 16 + 64
    EXPECT_EQ(tree.max_depth(), 4);
    EXPECT_EQ(tree.depth_at({0.1f, 0.9f}), 4);
    EXPECT_EQ(tree.depth_at({0.99f, 0.01f}), 4);
    for (const auto& node : tree.nodes())
        for (float s : node.sums)
            EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(tree.sum(), 0.0f);
    EXPECT_EQ(tree.statistical_weight(), 0.0f);

    // The depth limit wins over the threshold.
    d_tree_t shallow;
    shallow.reset(empty, 2, 0.01f);
    EXPECT_EQ(shallow.node_count(), 5u);
    EXPECT_EQ(shallow.max_depth(), 2);
}

TEST(DTree, ResetStopsOnceTheNodeIndicesWouldOverflow)
{
    d_tree_t empty;
    d_tree_t tree;
    tree.reset(empty, 20, 0.0f);  // every quadrant qualifies: only the node cap stops it
    EXPECT_EQ(tree.node_count(), d_tree_t::max_nodes + 1);
    for (const auto& node : tree.nodes())
        for (auto child : node.children)
            EXPECT_LT(child, tree.node_count());
}

TEST(DTree, ResetRefinesWhereThePreviousTreeHadEnergy)
{
    d_tree_t empty;
    d_tree_t previous;
    previous.reset(empty, 20, 0.01f);
    // All energy in the lowest-left cell of depth 4.
    for (int i = 0; i < 100; ++i)
        previous.record_irradiance({0.03f, 0.03f}, 1.0f, 1.0f);
    previous.build();

    d_tree_t next;
    next.reset(previous, 20, 0.01f);
    // The bright corner is split deeper than before (a former leaf passes a quarter of its
    // energy to each new quadrant: ¼, 1/16, 1/64 of the total are split, 1/256 is below
    // 1 %), the dark rest not at all.
    EXPECT_EQ(next.depth_at({0.01f, 0.01f}), 8);
    EXPECT_EQ(next.depth_at({0.9f, 0.9f}), 1);
    EXPECT_EQ(next.depth_at({0.3f, 0.3f}), 2);
    EXPECT_EQ(next.max_depth(), 8);
}

TEST(DTree, RecordSplatsABoxOverTheNeighbouringCells)
{
    struct Case {
        math::vec2f p;
        std::array<float, 4> expected;  // root quadrant sums for irradiance 2, weight 0.5
    };
    // The root alone: leaf cells of side ½, so the splat box has side ½ too.
    const Case cases[] = {
        {{0.25f, 0.25f}, {1, 0, 0, 0}},
        {{0.5f, 0.25f}, {0.5f, 0.5f, 0, 0}},      // straddles the u border
        {{0.5f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {{0.0f, 0.25f}, {0.5f, 0, 0, 0}},         // half the box is outside: lost
        {{0.375f, 0.75f}, {0, 0, 0.75f, 0.25f}},
    };
    for (const auto& c : cases) {
        d_tree_t t;
        t.record_irradiance(c.p, 2.0f, 0.5f);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(t.nodes()[0].sums[i], c.expected[i], 1e-6f) << c.p.x << "," << c.p.y << " quadrant " << i;
        EXPECT_EQ(t.statistical_weight(), 0.5f);
    }
}

TEST(DTree, RecordIgnoresInvalidWeightsButCountsTheWeightOfDarkRecords)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    d_tree_t t;
    t.record_irradiance({0.2f, 0.2f}, 1.0f, 0.0f);
    t.record_irradiance({0.2f, 0.2f}, 1.0f, -1.0f);
    t.record_irradiance({0.2f, 0.2f}, 1.0f, nan);
    t.record_irradiance({0.2f, 0.2f}, 1.0f, inf);
    EXPECT_EQ(t.statistical_weight(), 0.0f);
    t.record_irradiance({0.2f, 0.2f}, 0.0f, 1.0f);
    t.record_irradiance({0.2f, 0.2f}, nan, 1.0f);
    t.record_irradiance({0.2f, 0.2f}, -3.0f, 1.0f);
    EXPECT_EQ(t.statistical_weight(), 3.0f);
    t.build();
    EXPECT_EQ(t.sum(), 0.0f);
}

TEST(DTree, BuildSumsChildrenIntoTheirParents)
{
    d_tree_t empty;
    d_tree_t t;
    t.reset(empty, 20, 0.01f);
    t.record_irradiance({0.1f, 0.1f}, 1.0f, 1.0f);
    t.record_irradiance({0.8f, 0.6f}, 3.0f, 1.0f);
    t.build();
    EXPECT_NEAR(t.sum(), 4.0f, 1e-5f);
    const auto& root = t.nodes()[0];
    EXPECT_NEAR(root.sums[0], 1.0f, 1e-5f);
    EXPECT_NEAR(root.sums[3], 3.0f, 1e-5f);
    for (const auto& node : t.nodes()) {
        for (int i = 0; i < 4; ++i) {
            if (node.children[i]) {
                EXPECT_NEAR(node.sums[i], t.nodes()[node.children[i]].total(), 1e-6f);
            }
        }
    }
    EXPECT_NEAR(t.mean(), 4.0f / (4.0f * pi * 2.0f), 1e-6f);
}

TEST(DTree, PdfIntegratesToOne)
{
    const d_tree_t t = make_uneven_tree();
    ASSERT_GT(t.max_depth(), 5);
    EXPECT_NEAR(integrate_pdf(t, 0, 1, 0, 1, 1024), 1.0, 1e-3);
    // The bright spot really carries most of the density.
    EXPECT_GT(integrate_pdf(t, 0.6875f, 0.8125f, 0.125f, 0.375f, 128), 0.8);

    // Over the sphere: the wrapper's solid-angle density.
    d_tree_wrapper_t w;
    w.sampling = t;
    double sphere = 0;
    const int n = 512;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            sphere += w.pdf(canonical_direction({(i + 0.5f) / n, (j + 0.5f) / n}));
    EXPECT_NEAR(sphere * 4 * pi / (double(n) * n), 1.0, 2e-3);
}

TEST(DTree, SamplesFollowThePdf)
{
    const d_tree_t t = make_uneven_tree();
    d_tree_sampler_t sampler;
    const int bins = 32;
    const int n = 400000;
    std::vector<double> observed(bins * bins, 0.0);
    for (int k = 0; k < n; ++k) {
        const math::vec2f p = t.sample(sampler);
        ASSERT_TRUE(p.x >= 0 && p.x < 1 && p.y >= 0 && p.y < 1);
        observed[std::min(int(p.y * bins), bins - 1) * bins + std::min(int(p.x * bins), bins - 1)] += 1;
    }
    // Chi-square over the bins, pooling those with too few expected samples.
    double chi2 = 0, pooled_expected = 0, pooled_observed = 0;
    int dof = -1;
    for (int y = 0; y < bins; ++y)
        for (int x = 0; x < bins; ++x) {
            const double expected =
                n * integrate_pdf(t, float(x) / bins, float(x + 1) / bins, float(y) / bins, float(y + 1) / bins, 16);
            const double o = observed[y * bins + x];
            if (expected < 5) {
                pooled_expected += expected;
                pooled_observed += o;
                continue;
            }
            chi2 += (o - expected) * (o - expected) / expected;
            ++dof;
        }
    if (pooled_expected > 5) {
        chi2 += (pooled_observed - pooled_expected) * (pooled_observed - pooled_expected) / pooled_expected;
        ++dof;
    }
    ASSERT_GT(dof, 100);
    // Far beyond the 99.9th percentile of χ²(dof) only when sampling and pdf disagree.
    EXPECT_LT(chi2, dof + 5.0 * std::sqrt(2.0 * dof)) << "dof " << dof;
}

TEST(DTree, EmptyTreeSamplesUniformlyAndHasUniformPdf)
{
    d_tree_t empty;
    d_tree_t t;
    t.reset(empty, 20, 0.01f);  // topology, but no energy
    EXPECT_EQ(t.pdf({0.3f, 0.8f}), 1.0f);
    d_tree_sampler_t a, b;
    for (int i = 0; i < 10; ++i) {
        const math::vec2f p = t.sample(a);
        const math::vec2f q = b.get_2d();
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
    }
}

TEST(DTreeSampler, DrawsPcg32WithTheFirstValueInTheSecondCoordinate)
{
    pcg32_t reference;
    d_tree_sampler_t sampler;
    EXPECT_EQ(sampler.get_1d(), reference.next_float());
    const float first = reference.next_float();
    const float second = reference.next_float();
    const math::vec2f p = sampler.get_2d();
    EXPECT_EQ(p.y, first);
    EXPECT_EQ(p.x, second);
    // The very first output of the default generator.
    pcg32_t fresh;
    EXPECT_EQ(fresh.next_uint32(), pcg32_t::output(pcg32_t::default_state));
}
