#include "guiding/c_tree.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace VORTA_NS;
using namespace VORTA_NS::path_guiding;

namespace {
const guiding_box_t scene{{0, 0, 0}, {8, 8, 8}};  // grown: [-0.4, 8.4]³
}

TEST(CTree, FreshTreeAimsAtTheWholeGrownBox)
{
    c_tree_t t(scene);
    t.build();
    ASSERT_EQ(t.leaves().size(), 1u);
    EXPECT_NEAR(t.leaves()[0].min.x, -0.4f, 1e-5f);
    EXPECT_NEAR(t.leaves()[0].size.z, 8.8f, 1e-5f);
    for (const float u : {0.0f, 0.3f, 0.99f}) {
        const auto choice = t.choose_leaf(u);
        EXPECT_EQ(choice.leaf, 0);
        EXPECT_EQ(choice.density, 0.0f);  // no hits yet
    }
}

TEST(CTree, CountsHitsConcurrently)
{
    c_tree_t t(scene);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
                t.count_hit({1, 2, 3});
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(t.total(), 20000.0f);
    EXPECT_EQ(t.nodes()[0].count, 20000.0f);
}

TEST(CTree, RefineSplitsWhileALeafHoldsMoreThanTheFraction)
{
    c_tree_t t(scene);
    for (int i = 0; i < 100; ++i)
        t.count_hit({1, 1, 1});
    t.refine(0.1f, -1);
    // 100 → 50 → 25 → 12.5 → 6.25: every node of four levels splits, also the empty halves,
    // since each child starts with half its parent's count.
    EXPECT_EQ(t.nodes().size(), 31u);
    t.build();
    ASSERT_EQ(t.leaves().size(), 16u);
    for (const auto& n : t.nodes()) {
        if (n.is_leaf) {
            EXPECT_EQ(n.count, 6.25f);
        }
    }
    // Counts are never reset: a second refinement with the same fraction changes nothing.
    t.refine(0.1f, -1);
    EXPECT_EQ(t.nodes().size(), 31u);
    // New hits concentrate in one leaf, which then splits again.
    for (int i = 0; i < 100; ++i)
        t.count_hit({1, 1, 1});
    t.refine(0.1f, -1);
    EXPECT_GT(t.nodes().size(), 31u);
}

TEST(CTree, LeavesComeDepthFirstLowerHalfFirst)
{
    c_tree_t t(scene);
    for (int i = 0; i < 10; ++i)
        t.count_hit({1, 1, 1});
    t.refine(0.4f, -1);  // 10 → 5, 5 (both > 4) → 2.5 ×4: splits along x, then y
    t.build();
    ASSERT_EQ(t.leaves().size(), 4u);
    const float lo = -0.4f, half = 4.4f;
    const math::vec3f expected_min[] = {{lo, lo, lo}, {lo, lo + half, lo}, {lo + half, lo, lo}, {lo + half, lo + half, lo}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.leaves()[i].index, i);
        EXPECT_NEAR(t.leaves()[i].min.x, expected_min[i].x, 1e-5f) << i;
        EXPECT_NEAR(t.leaves()[i].min.y, expected_min[i].y, 1e-5f) << i;
        EXPECT_NEAR(t.leaves()[i].min.z, expected_min[i].z, 1e-5f) << i;
        EXPECT_NEAR(t.leaves()[i].size.x, half, 1e-5f);
        EXPECT_NEAR(t.leaves()[i].size.y, half, 1e-5f);
        EXPECT_NEAR(t.leaves()[i].size.z, 8.8f, 1e-5f);
    }
}

TEST(CTree, ChoosesLeavesInProportionToTheirCounts)
{
    c_tree_t t(scene);
    for (int i = 0; i < 30; ++i)
        t.count_hit({1, 1, 1});  // lower x half
    for (int i = 0; i < 10; ++i)
        t.count_hit({7, 1, 1});  // upper x half
    t.refine(0.7f, -1);          // 40 > 28: one split along x → 15, 5
    t.build();
    ASSERT_EQ(t.leaves().size(), 2u);
    // The hits were counted into the root before the split: each half got half of them.
    const float* cdf = t.distribution().cdf();
    EXPECT_FLOAT_EQ(cdf[1], 0.5f);

    for (int i = 0; i < 40; ++i)
        t.count_hit({7, 1, 1});  // now upper: 20 + 40 = 60 vs 20
    t.build();
    EXPECT_FLOAT_EQ(t.distribution().cdf()[1], 0.25f);
    struct Case {
        float u;
        int leaf;
    };
    // A value on the boundary falls into the interval below it.
    for (const Case c : {Case{0.0f, 0}, Case{0.1f, 0}, Case{0.25f, 0}, Case{0.26f, 1}, Case{0.99f, 1}}) {
        const auto choice = t.choose_leaf(c.u);
        EXPECT_EQ(choice.leaf, c.leaf) << c.u;
        EXPECT_FLOAT_EQ(choice.density, c.leaf == 0 ? 2 * 0.25f : 2 * 0.75f) << c.u;
    }
}

TEST(CTree, CopiesShareTheMutexAndKeepTheirLeaves)
{
    c_tree_t t(scene);
    for (int i = 0; i < 10; ++i)
        t.count_hit({1, 1, 1});
    t.refine(0.4f, -1);
    t.build();
    const c_tree_t copy(t);
    EXPECT_EQ(&copy.mutex(), &t.mutex());
    EXPECT_EQ(copy.leaves().size(), 4u);
    EXPECT_EQ(copy.distribution().count(), 4);
    t.count_hit({1, 1, 1});
    EXPECT_EQ(copy.total(), 10.0f);
}
