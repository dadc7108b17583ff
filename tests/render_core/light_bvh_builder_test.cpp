#include "light_bvh_test_support.h"

#include "lights/light_bvh.h"
#include "lights/light_bvh_builder.h"
#include "lights/light_bvh_leaf.h"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

using namespace light_bvh_test;

namespace {

constexpr std::uint64_t root_trail = std::uint64_t(1) << 58;
constexpr unsigned E = empty_lane;

std::vector<emission_info_t> coincident(std::size_t n)
{
    std::vector<emission_info_t> infos;
    for (std::size_t i = 0; i < n; ++i)
        infos.push_back(make_emission_info(point_light(vec(1, 2, 3), 1.0f + float(i))));
    return infos;
}

struct small_case {
    std::size_t n;
    std::size_t nodes;
    std::uint32_t root;
    std::vector<unsigned> slots;
    std::vector<std::uint32_t> children;  // of node 0
    int trail_length;
};

} // namespace

// Coincident emitters split at the middle of their range without reordering, so the whole
// layout is fixed: roots, padded slot lists, child references and trails.
TEST(LightBvhBuilder, SmallCountTable)
{
    const std::vector<small_case> cases = {
        {0, 0, 0x80000000u, {}, {}, 1},
        {1, 0, 0x80000001u, {0, E, E, E}, {}, 1},
        {4, 0, 0x80000001u, {0, 1, 2, 3}, {}, 1},
        {5, 1, 0, {0, E, E, E, 1, E, E, E, 2, E, E, E, 3, 4, E, E}, {0x80000001u, 0x80000011u, 0x80000021u, 0x80000031u}, 2},
        {9, 1, 0, {0, 1, E, E, 2, 3, E, E, 4, 5, E, E, 6, 7, 8, E}, {0x80000001u, 0x80000011u, 0x80000021u, 0x80000031u}, 2},
    };
    for (const small_case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<emission_info_t> infos = coincident(c.n);
        std::vector<unsigned> slots;
        const auto tree = build_light_sampler(infos, slots);
        EXPECT_EQ(tree->root, c.root);
        EXPECT_EQ(tree->nodes.size(), c.nodes);
        EXPECT_EQ(slots, c.slots);
        for (std::size_t i = 0; i < c.children.size(); ++i)
            EXPECT_EQ(tree->nodes[0].child[i], c.children[i]);
        for (std::size_t e = 0; e < c.n; ++e) {
            const auto& [trail, slot] = tree->trails[e];
            EXPECT_EQ(trail.length(), c.trail_length);
            if (c.trail_length == 1) {
                EXPECT_EQ(trail.word, root_trail);
            }
            // The slot within the leaf run, and for the five-emitter tree the child number
            // in bits 2 and 3.
            const std::size_t record = c.children.empty() ? 0 : leaf_first_group(c.children[trail.step(1)]);
            EXPECT_EQ(c.slots[4 * record + slot], e);
        }
        if (c.n == 0) {
            EXPECT_EQ(tree->root_info.power, 0.0f);
            EXPECT_EQ(tree->root_info.bounds_min.x(), std::numeric_limits<float>::infinity());
        } else {
            check_tree(*tree, slots, infos);
        }
    }
}

// Five emitters spread along y sort on y and split at the middle: children hold one, one,
// one and two emitters in ascending y.
TEST(LightBvhBuilder, FiveEmittersSplitOnTheirLongestAxis)
{
    std::vector<emission_info_t> infos;
    for (int i = 0; i < 5; ++i)
        infos.push_back(make_emission_info(point_light(vec(0.1f * float(i % 2), float(4 - i), 0), 1.0f)));
    std::vector<unsigned> slots;
    const auto tree = build_light_sampler(infos, slots);
    ASSERT_EQ(tree->nodes.size(), 1u);
    EXPECT_EQ(slots, (std::vector<unsigned>{4, E, E, E, 3, E, E, E, 2, E, E, E, 1, 0, E, E}));
    const light_bvh_node_t& root = tree->nodes[0];
    EXPECT_EQ(root.lane(0).bounds_max.y(), 0.0f);
    EXPECT_EQ(root.lane(3).bounds_min.y(), 3.0f);
    EXPECT_EQ(root.lane(3).power, 2.0f);
    check_tree(*tree, slots, infos);
}

// Structure over random mixed scenes: serial and parallel builds, every emitter in one
// slot, trails reaching their lanes, lanes holding their subtrees, root power the sum.
TEST(LightBvhBuilder, InvariantsOverRandomScenes)
{
    for (const std::size_t n : {std::size_t(10), std::size_t(1000), std::size_t(50000)}) {
        SCOPED_TRACE(n);
        const std::vector<emission_info_t> infos = infos_of(random_records(n, unsigned(n) + 7));
        std::vector<unsigned> slots;
        const auto tree = build_light_sampler(infos, slots);
        check_tree(*tree, slots, infos);
        if (n > 4) {
            EXPECT_FALSE(is_leaf(tree->root));
        }
    }
}

// Degenerate inputs must terminate with trails within their recordable depth: points on a
// line (zero surface area, every SAOH score undefined), points whose coordinates span 80
// binary orders of magnitude, and large coincident and collinear sets that take the
// parallel passes.
TEST(LightBvhBuilder, DegenerateScenesTerminateWithBoundedTrails)
{
    struct scene {
        const char* name;
        std::vector<emission_info_t> infos;
    };
    std::vector<scene> scenes;
    auto along = [](std::size_t n, float4 dir, auto coordinate) {
        std::vector<emission_info_t> infos;
        for (std::size_t i = 0; i < n; ++i)
            infos.push_back(make_emission_info(point_light(dir * coordinate(i), 1.0f)));
        return infos;
    };
    scenes.push_back({"100 on the y axis", along(100, vec(0, 1, 0), [](std::size_t i) { return float(i); })});
    scenes.push_back({"100 on a diagonal", along(100, vec(1, 1, 1), [](std::size_t i) { return float(i); })});
    scenes.push_back({"x = 2^i, i = 0..80", along(81, vec(1, 0, 0), [](std::size_t i) { return std::ldexp(1.0f, int(i)); })});
    scenes.push_back({"5000 on the z axis", along(5000, vec(0, 0, 1), [](std::size_t i) { return float(i % 977); })});
    scenes.push_back({"10000 coincident", coincident(10000)});
    for (const scene& s : scenes) {
        SCOPED_TRACE(s.name);
        std::vector<unsigned> slots;
        const auto tree = build_light_sampler(s.infos, slots);
        const int deepest = check_tree(*tree, slots, s.infos);
        EXPECT_LE(deepest, light_bvh_max_depth + 1);
    }
}

// A subtree that starts deep below the root must still end within the 28 steps a trail
// records: the builder switches to splits at the middle where the depth budget requires.
// (Points on a line from x = 1 to 2^120 also take the builder's fallback for splits whose
// SAOH scores are all undefined.)
TEST(LightBvhBuilder, DepthIsCappedDeepBelowTheRoot)
{
    using builder = bvh_builder<light_bvh_node_t, light_bvh_leaf_t>;
    // (steps above the subtree, emitters in it): 4^(29 - steps) emitters fit below a trail
    // of that depth, four per leaf.
    for (const auto& [start_steps, count] : {std::pair{20, 1000}, std::pair{24, 1024}, std::pair{26, 64}, std::pair{27, 16}}) {
        SCOPED_TRACE(start_steps);
        // Points along x at geometrically growing distances: every SAOH split peels off the
        // few farthest ones, the most unbalanced tree there is.
        std::vector<emission_info_t> infos;
        for (int i = 0; i < count; ++i)
            infos.push_back(make_emission_info(point_light(vec(std::ldexp(1.0f, i * 120 / count), 0, 0), 1.0f)));
        std::vector<std::uint32_t> indices(infos.size());
        for (std::uint32_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
        builder::node_store_t nodes;
        leaf_order_t slots;
        light_trail_table_t trails(infos.size());
        light_trail_t start;
        for (int k = 0; k < start_steps; ++k)
            start = start.child(k % 4);
        builder::scratch_t scratch(infos);
        const builder::context_t ctx{infos.data(), indices.data(), nodes, trails, slots, scratch};
        const std::uint32_t ref = builder::build(ctx, start, 0, infos.size(), builder::box_of(ctx, 0, infos.size()), nullptr);

        for (std::size_t e = 0; e < infos.size(); ++e) {
            const auto& [trail, slot] = trails[e];
            ASSERT_LE(trail.length(), light_bvh_max_depth + 1) << "emitter " << e;
            // The recorded steps above the subtree are intact, and the ones below lead to it.
            for (int k = 1; k <= start_steps; ++k)
                ASSERT_EQ(trail.step(k), (k - 1) % 4) << "emitter " << e << " step " << k;
            std::uint32_t r = ref;
            for (int k = start_steps + 1; !is_leaf(r); ++k)
                r = nodes[r].child[trail.step(k)];
            ASSERT_EQ(slots[4 * leaf_first_group(r) + slot], e);
        }
    }
}

// A large subtree may copy its records to a block of its own, and a split may take the
// centroid boxes of its sides from its buckets instead of a pass over each side: neither
// may change a bit of the tree. One worker builds, so that every build is the same.
TEST(LightBvhBuilder, RecordCopiesAndBucketBoxesLeaveTheTreeAsItIs)
{
    using builder = bvh_builder<light_bvh_node_t, light_bvh_leaf_t>;
    struct tree_t {
        std::vector<light_bvh_node_t> nodes;
        leaf_order_t slots;
        light_trail_table_t trails;
        emission_info_t root;
    };
    // With copies from 64 emitters up, subtrees copy again from their own copies.
    constexpr std::size_t copy_threshold = 64;
    const std::vector<emission_info_t> infos = infos_of(random_records(20000, 31));
    const auto build = [&infos](bool copies, bool bucket_boxes) {
        tree_t out;
        out.trails.resize(infos.size());
        std::vector<std::uint32_t> indices(infos.size());
        for (std::uint32_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
        builder::node_store_t nodes;
        builder::scratch_t scratch(infos);
        EXPECT_TRUE(scratch.ordered_centroids);
        scratch.ordered_centroids = bucket_boxes;
        // With `records` at 0 no subtree has enough records around it to copy them.
        const builder::context_t ctx{infos.data(), indices.data(), nodes, out.trails, out.slots, scratch,
                                     nullptr,      copies ? infos.size() : 0, copy_threshold};
        tbb::task_arena one_worker(1);
        one_worker.execute([&] { builder::build(ctx, light_trail_t(), 0, infos.size(), builder::box_of(ctx, 0, infos.size()), &out.root); });
        out.nodes.assign(nodes.begin(), nodes.end());
        return out;
    };
    const tree_t plain = build(false, false);
    for (const auto& [copies, bucket_boxes] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(testing::Message() << "copies " << copies << ", bucket boxes " << bucket_boxes);
        const tree_t t = build(copies, bucket_boxes);
        ASSERT_EQ(t.nodes.size(), plain.nodes.size());
        EXPECT_EQ(std::memcmp(t.nodes.data(), plain.nodes.data(), t.nodes.size() * sizeof(light_bvh_node_t)), 0);
        EXPECT_TRUE(std::equal(t.slots.begin(), t.slots.end(), plain.slots.begin(), plain.slots.end()));
        EXPECT_TRUE(t.trails == plain.trails);
        EXPECT_EQ(std::memcmp(&t.root, &plain.root, offsetof(emission_info_t, power) + sizeof(float)), 0);  // not the padding
    }
}

// A power that is not a number counts as 0: the root sum stays finite and the other
// emitters keep theirs.
TEST(LightBvhBuilder, NanPowerCountsAsZero)
{
    std::vector<emitter_record_t> records = random_records(50, 3);
    records[7].power = std::numeric_limits<float>::quiet_NaN();
    records[8].power = -2.0f;
    const std::vector<emission_info_t> infos = infos_of(records);
    EXPECT_EQ(infos[7].power, 0.0f);
    EXPECT_EQ(infos[8].power, 0.0f);

    std::vector<emission_info_t> raw = infos;
    raw[7].power = std::numeric_limits<float>::quiet_NaN();
    std::vector<unsigned> slots;
    const auto tree = build_light_sampler(raw, slots);
    ASSERT_TRUE(std::isfinite(tree->root_info.power));
    check_tree(*tree, slots, infos);
}

// Records as the clustering sees them: a plane's scaled normal becomes a unit axis, and an
// emitter without orientation gets the full-sphere cone.
TEST(LightBvhBuilder, EmissionInfoFromRecords)
{
    const emitter_record_t p = plane(vec(0, 0, 0), 1, vec(0, 0, 5), 2.0f);
    EXPECT_EQ(p.kind, emitter_oriented);
    EXPECT_NEAR(p.axis.z(), 1.0f, 1e-6f);
    const emission_info_t pi_plane = make_emission_info(p);
    EXPECT_NEAR(pi_plane.axis.z(), 1.0f, 1e-6f);
    EXPECT_EQ(pi_plane.theta_o, 0.0f);

    const emitter_record_t s = sphere(vec(1, 1, 1), 0.5f, 3.0f);
    EXPECT_EQ(s.kind, emitter_unoriented);
    EXPECT_EQ(s.axis.z(), 0.0f);
    const emission_info_t si = make_emission_info(s);
    EXPECT_EQ(si.axis.z(), 1.0f);
    EXPECT_NEAR(si.theta_o, pi, 1e-6f);
    EXPECT_EQ(si.power, 3.0f);

    // A cluster of a sphere and a triangle facing +z keeps a cone that holds every
    // direction, so the sphere can be reached from below the triangle.
    const emission_info_t tri = make_emission_info(triangle(vec(0, 0, 0), vec(1, 0, 0), vec(0, 1, 0), 1));
    const emission_info_t cluster = merge(tri, si);
    EXPECT_NEAR(cluster.theta_o, pi, 1e-6f);
}
