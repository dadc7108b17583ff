/*
 * Tests for the spatial tree that holds one directional guiding wrapper per leaf. They cover the
 * box the tree grows around the scene, how leaves split by building weight, which axis each depth
 * splits and which child owns the mid-plane, what a split copies into its children, the parallel
 * leaf visit with copies sharing one mutex, and the memory cap on refinement. Each test seeds
 * weight into the single root leaf with `set_building_weight`, then calls `refine` or `subdivide`
 * and inspects the flat node array through `leaves_of`.
 */
#include "guiding/sd_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

using namespace VORTA_NS;
using namespace VORTA_NS::path_guiding;

namespace {

const guiding_box_t scene{{0, 0, 0}, {10, 4, 2}};

// Gives a leaf the building weight w (statistical weight only, no energy).
void set_building_weight(d_tree_wrapper_t& w, float weight) { w.building.record_irradiance({0.5f, 0.5f}, 0, weight); }

// Keeps only the nodes flagged as leaves, in array order. For the full binary trees built here the
// count is always (nodes + 1) / 2.
std::vector<const sd_tree_node_t*> leaves_of(const sd_tree_t& t)
{
    std::vector<const sd_tree_node_t*> out;
    for (const auto& n : t.nodes())
        if (n.is_leaf)
            out.push_back(&n);
    return out;
}

} // namespace

// With one leaf, `find_leaf` returns the root's wrapper for any point, even one far outside the
// box. It reports the leaf's size, 11 × 4.4 × 2.2, which is the grown box.
TEST(SdTree, NewTreeIsOneLeafOverTheGrownBox)
{
    sd_tree_t t(scene);
    EXPECT_NEAR(t.box().min.x, -0.5f, 1e-5f);
    EXPECT_NEAR(t.box().max.x, 10.5f, 1e-5f);
    EXPECT_NEAR(t.box().min.y, -0.2f, 1e-5f);
    EXPECT_NEAR(t.box().max.y, 4.2f, 1e-5f);
    EXPECT_NEAR(t.box().min.z, -0.1f, 1e-5f);
    EXPECT_NEAR(t.box().max.z, 2.1f, 1e-5f);
    ASSERT_EQ(t.nodes().size(), 1u);

    for (const math::vec3f p : {math::vec3f(0, 0, 0), math::vec3f(9, 3, 1), math::vec3f(-100, 50, 7)}) {
        math::vec3f voxel;
        EXPECT_EQ(t.find_leaf(p, voxel), &t.nodes()[0].d_tree);
        EXPECT_NEAR(voxel.x, 11.0f, 1e-5f);
        EXPECT_NEAR(voxel.y, 4.4f, 1e-5f);
        EXPECT_NEAR(voxel.z, 2.2f, 1e-5f);
    }
}

// `refine` keeps halving any leaf whose building weight is above n. A leaf at exactly n stays
// whole, and 4.5n needs three halvings, giving 8 leaves of 0.5625n.
TEST(SdTree, RefineSplitsHeavyLeavesUntilEveryLeafIsAtMostTheThreshold)
{
    struct Case {
        float weight;  // in units of the threshold N
        std::size_t leaves;
        float leaf_weight;
    };
    const Case cases[] = {
        {1.0f, 1, 1.0f},        // exactly N: not split
        {1.5f, 2, 0.75f},
        {4.5f, 8, 0.5625f},     // 4.5 → 2.25 → 1.125 → 0.5625
        {0.5f, 1, 0.5f},
    };
    const std::uint64_t n = 1000;
    for (const auto& c : cases) {
        sd_tree_t t(scene);
        set_building_weight(*t.find_leaf({1, 1, 1}), c.weight * n);
        t.refine(n, -1);
        const auto leaves = leaves_of(t);
        ASSERT_EQ(leaves.size(), c.leaves) << c.weight;
        // A full binary tree with L leaves has L - 1 inner nodes, so 2L - 1 nodes in all.
        EXPECT_EQ(t.nodes().size(), 2 * c.leaves - 1);
        for (const auto* leaf : leaves)
            EXPECT_NEAR(leaf->d_tree.building.statistical_weight(), c.leaf_weight * n, 1e-3f) << c.weight;
    }
}

// With weight 16 and threshold 1 there are four levels of splits. The x axis is halved at depths 0
// and 3, and y and z once each, so each leaf voxel is 11/4 × 4.4/2 × 2.2/2.
TEST(SdTree, SplitsCycleThroughTheAxesAndTheUpperHalfTakesTheMidplane)
{
    sd_tree_t t(scene);
    set_building_weight(*t.find_leaf({1, 1, 1}), 16.0f);
    t.refine(1, -1);  // 16 → 8 → 4 → 2 → 1: four levels, 16 leaves
    ASSERT_EQ(leaves_of(t).size(), 16u);

    // Axis by depth: x, y, z, x.
    std::vector<std::pair<std::uint32_t, int>> stack{{0u, 0}};
    // Depth-first walk from root index 0, carrying each node's depth. Leaves are checked too, so a
    // leaf also records the axis for its depth.
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        const auto& n = t.nodes()[node];
        EXPECT_EQ(n.axis, depth % 3);
        if (!n.is_leaf) {
            stack.emplace_back(n.children[0], depth + 1);
            stack.emplace_back(n.children[1], depth + 1);
        }
    }

    // Grown box: x [-0.5, 10.5], y [-0.2, 4.2], z [-0.1, 2.1]; leaves halve x twice.
    const math::vec3f centre(5.0f, 2.0f, 1.0f);
    math::vec3f voxel;
    // (5, 2, 1) is the centre of the grown box on all three axes, so it lies on a split plane of
    // every axis.
    const d_tree_wrapper_t* upper = t.find_leaf(centre, voxel);
    EXPECT_NEAR(voxel.x, 11.0f / 4, 1e-5f);
    EXPECT_NEAR(voxel.y, 4.4f / 2, 1e-5f);
    EXPECT_NEAR(voxel.z, 2.2f / 2, 1e-5f);
    // The midplane point lies in the upper halves: the same leaf as a point just above it,
    // another one than a point just below.
    EXPECT_EQ(upper, t.find_leaf(centre + math::vec3f(0.01f, 0.01f, 0.01f)));
    // A step below the plane on any single axis changes the leaf, because each axis has a split
    // through this point.
    EXPECT_NE(upper, t.find_leaf(centre - math::vec3f(0.01f, 0, 0)));
    EXPECT_NE(upper, t.find_leaf(centre - math::vec3f(0, 0.01f, 0)));
    EXPECT_NE(upper, t.find_leaf(centre - math::vec3f(0, 0, 0.01f)));
    // Every leaf is reached by some point of the box.
    std::set<const d_tree_wrapper_t*> reached;
    // One sample at the centre of each cell of the 4 × 2 × 2 grid. Sixteen distinct results mean
    // no leaf is left unreachable.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                reached.insert(t.find_leaf({-0.5f + 11.0f * (i + 0.5f) / 4, -0.2f + 4.4f * (j + 0.5f) / 2,
                                            -0.1f + 2.2f * (k + 0.5f) / 2}));
    EXPECT_EQ(reached.size(), 16u);
}

// Building weight 3 + 4 = 7 is halved to 3.5 in each child. The sums 6 + 4 = 10, the sampling tree
// and the optimiser's variable are copied unchanged. The parent keeps a one-node building tree, no
// sampling weight and a zero variable.
TEST(SdTree, SubdivideCopiesTheWrapperAndHalvesOnlyTheBuildingWeight)
{
    sd_tree_t t(scene);
    auto& root = *t.find_leaf({1, 1, 1});
    root.building.record_irradiance({0.25f, 0.25f}, 2.0f, 3.0f);
    root.build();  // sampling: weight 3, sum 6
    root.building.record_irradiance({0.25f, 0.25f}, 1.0f, 4.0f);
    root.building.build();
    // One training step of the sampling fraction with these values; the test only needs the
    // variable to move away from 0.
    d_tree_record_t r;
    r.direction = {0, 0, 1};
    r.statistical_weight = 2.0f;
    r.product = 1.0f;
    r.bsdf_pdf = 0.1f;
    r.d_tree_pdf = 1.0f;
    r.wo_pdf = 0.55f;
    root.optimize_sampling_fraction(r, 1.0f);
    const float theta = root.optimizer.variable();
    ASSERT_NE(theta, 0.0f);

    t.subdivide(0);
    ASSERT_EQ(t.nodes().size(), 3u);
    EXPECT_FALSE(t.nodes()[0].is_leaf);
    EXPECT_EQ(t.nodes()[0].d_tree.building.node_count(), 1u);
    EXPECT_EQ(t.nodes()[0].d_tree.sampling.statistical_weight(), 0.0f);
    EXPECT_EQ(t.nodes()[0].d_tree.optimizer.variable(), 0.0f);
    for (std::uint32_t c : t.nodes()[0].children) {
        const auto& child = t.nodes()[c].d_tree;
        EXPECT_EQ(child.building.statistical_weight(), 3.5f);
        EXPECT_EQ(child.building.sum(), 10.0f);  // sums are not halved
        EXPECT_EQ(child.sampling.statistical_weight(), 3.0f);
        EXPECT_EQ(child.sampling.sum(), 6.0f);
        EXPECT_EQ(child.optimizer.variable(), theta);
        // Children sit at depth 1, so their axis is y.
        EXPECT_EQ(t.nodes()[c].axis, 1);
    }
}

// Weight 100 halves seven times (100 → 50 → … → 0.78125) before it reaches threshold 1, which
// gives 2^7 = 128 leaves.
TEST(SdTree, ParallelVisitReachesEveryLeafOnceAndCopiesShareTheMutex)
{
    sd_tree_t t(scene);
    set_building_weight(*t.find_leaf({1, 1, 1}), 100.0f);
    t.refine(1, -1);
    const std::size_t leaf_count = leaves_of(t).size();
    ASSERT_EQ(leaf_count, 128u);

    std::mutex m;
    // A multiset, so a wrapper visited twice would show up as extra size. The lock is needed
    // because the callback runs on several threads.
    std::multiset<d_tree_wrapper_t*> seen;
    t.for_each_d_tree_wrapper_parallel([&](d_tree_wrapper_t* w) {
        std::lock_guard lock(m);
        seen.insert(w);
    });
    EXPECT_EQ(seen.size(), leaf_count);
    EXPECT_EQ(std::set<d_tree_wrapper_t*>(seen.begin(), seen.end()).size(), leaf_count);
    std::set<d_tree_wrapper_t*> leaf_wrappers;
    for (const auto* leaf : leaves_of(t))
        leaf_wrappers.insert(const_cast<d_tree_wrapper_t*>(&leaf->d_tree));
    EXPECT_EQ(std::set<d_tree_wrapper_t*>(seen.begin(), seen.end()), leaf_wrappers);

    // The copy refers to the same mutex object but owns its own nodes, so the same point finds a
    // different wrapper.
    const sd_tree_t copy(t);
    EXPECT_EQ(&copy.mutex(), &t.mutex());
    EXPECT_EQ(copy.nodes().size(), t.nodes().size());
    EXPECT_NE(copy.find_leaf({1, 1, 1}), t.find_leaf({1, 1, 1}));
}

// The cap is in MB. At 0 no split happens at all; at 1 at least one split fits.
TEST(SdTree, MemoryCapStopsRefinement)
{
    sd_tree_t t(scene);
    set_building_weight(*t.find_leaf({1, 1, 1}), 100.0f);
    t.refine(1, 0);  // a cap of 0 MB is already reached
    EXPECT_EQ(t.nodes().size(), 1u);
    t.refine(1, 1);
    EXPECT_GT(t.nodes().size(), 1u);
}
