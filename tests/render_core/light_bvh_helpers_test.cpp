/*
 * Tests the helpers that build a light BVH: bit trails recording paths through four-way nodes,
 * leaf emission into a shared order padded to four-lane groups, merging of emission summaries
 * (box, power, orientation cone, spread), bucket binning of centroids, and copying of a concurrent
 * node store. The anonymous-namespace helpers build summaries and seeded random lights. Each
 * parallel TBB run is checked against a sequential run of the same object or against per-light
 * bookkeeping. Cone results are checked by containment rather than exact axes where merge order
 * can differ.
 */
#include "lights/bvh_helpers.h"

#include <gtest/gtest.h>

#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

using namespace VORTA_NS;
using simd::float4;

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Fills every field of an emission_info_t from the arguments, so a test states box, axis, cone
// angle, spread and power in one call.
emission_info_t light(float4 lo, float4 hi, float4 axis, float theta_o, float theta_e, float power)
{
    emission_info_t e;
    e.bounds_min = lo;
    e.bounds_max = hi;
    e.axis = axis;
    e.theta_o = theta_o;
    e.theta_e = theta_e;
    e.power = power;
    return e;
}

// Fixes box, spread and power so the merge tests differ only in axis and cone angle.
emission_info_t cone(float4 axis, float theta_o)
{
    return light(float4(0.0f), float4(1.0f), axis, theta_o, pi / 2, 1.0f);
}

// Normalises by both lengths, so the axes need not be unit. The clamp keeps acos defined when
// rounding puts the cosine just past ±1, as parallel unit axes can give 1.0000001.
float angle_between(const float4& a, const float4& b)
{
    const float c = simd::dot3(a, b) / std::sqrt(simd::dot3(a, a) * simd::dot3(b, b));
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

// The merged cone holds a cone when the farthest direction of that cone lies inside it.
void expect_contains(const emission_info_t& u, const emission_info_t& c, float tol = 1e-4f)
{
    // A merged angle at or just below π already covers every direction, so there is nothing to
    // check.
    if (u.theta_o >= 3.1415926f)
        return;  // the whole sphere
    // The farthest direction of c lies at the angle between axes plus c's half-angle. Example: u
    // about z at 0.5 holds c about z at 0.3 because 0 + 0.3 ≤ 0.5.
    EXPECT_LE(angle_between(u.axis, c.axis) + c.theta_o, u.theta_o + tol);
}

// Exact comparison: per-axis min and max give the same floats in any merge order.
void expect_same_bounds(const emission_info_t& a, const emission_info_t& b)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.bounds_min[k], b.bounds_min[k]);
        EXPECT_EQ(a.bounds_max[k], b.bounds_max[k]);
    }
}

// Fixed seed keeps runs repeatable. Every seventh light (i % 7 == 0) gets a zero axis to reach
// merge's zero-axis case. Boxes are cubes of side below 1, and angles and powers lie in [0, 1).
std::vector<emission_info_t> random_lights(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f), w(0.0f, 1.0f);
    std::vector<emission_info_t> out;
    for (std::size_t i = 0; i < n; ++i) {
        const float4 p(u(rng), u(rng), u(rng), 0);
        const float4 axis = i % 7 == 0 ? float4() : simd::normalize3(float4(u(rng), u(rng), u(rng), 0));
        out.push_back(light(p, p + float4(w(rng)), axis, w(rng), pi / 2, w(rng)));
    }
    return out;
}

} // namespace

TEST(BitTrail, RootConstructionAndDescent)
{
    // The length sits in bit 58 and above and the path below it, so an empty trail has length 1.
    constexpr std::uint64_t root = std::uint64_t(1) << 58;
    EXPECT_EQ(light_trail_t().word, root);
    EXPECT_EQ(light_trail_t(0).word, root);
    // -1 sign-extends into all 58 path bits.
    EXPECT_EQ(light_trail_t(-1).word, root | (root - 1));
    // The first member keeps the integer unchanged; the second is the trail built from 0, i.e. the
    // root.
    const auto pair = make_trail_pair(-1, 0);
    EXPECT_EQ(pair.first, -1);
    EXPECT_EQ(pair.second.word, root);

    // Each step takes two bits, the first at bit 2, so length 4 means root plus three steps: 3<<2
    // | 1<<4 | 2<<6 = 156 under the length field.
    const light_trail_t t = light_trail_t().child(3).child(1).child(2);
    EXPECT_EQ(t.length(), 4);
    EXPECT_EQ(t.step(1), 3);
    EXPECT_EQ(t.step(2), 1);
    EXPECT_EQ(t.step(3), 2);
    EXPECT_EQ(t.word & 3, 0u);  // bits 0 and 1 stay clear
    EXPECT_EQ(t.word, (std::uint64_t(4) << 58) | (3u << 2) | (1u << 4) | (2u << 6));
}

TEST(BitTrail, DeepTrailsKeepTheirLengthAndNeverSpillIntoIt)
{
    light_trail_t t;
    // Forty steps exceed the 28-step capacity, and the length must still count up to 41. Steps are
    // only read back while they fit: 28 steps of two bits from bit 2 end at bit 57, just under the
    // length field.
    for (int depth = 1; depth <= 40; ++depth) {
        t = t.child(3);
        EXPECT_EQ(t.length(), depth + 1);
        if (depth <= light_trail_t::max_steps) {
            EXPECT_EQ(t.step(depth), 3);
        }
    }
    EXPECT_EQ(light_trail_t::max_steps, 28);
}

TEST(EmitLeaves, WritesPaddedGroupsAndPlacements)
{
    leaf_order_t order;
    std::vector<light_placement_t> placements(16);
    const light_trail_t trail = light_trail_t().child(2);

    const std::uint32_t five[] = {7, 3, 9, 0, 4};
    // Five lights fill two groups of four. The reference carries the leaf flag, first group 0 and
    // count 2, which together give 0x80000002.
    const std::uint32_t ref = emit_leaves(trail, five, placements, order);
    EXPECT_TRUE(is_leaf(ref));
    EXPECT_EQ(leaf_first_group(ref), 0u);
    EXPECT_EQ(leaf_group_count(ref), 2u);
    EXPECT_EQ(ref, 0x80000002u);
    ASSERT_EQ(order.size(), 8u);
    const std::uint32_t want[] = {7, 3, 9, 0, 4, empty_lane, empty_lane, empty_lane};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(order[i], want[i]) << i;
    // Each light's placement records its leaf's trail and its lane within that leaf.
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(placements[five[i]].first, trail);
        EXPECT_EQ(placements[five[i]].second, i);
    }

    const std::uint32_t four[] = {1, 2, 5, 6};
    // The second leaf is appended at group 2. Four lights fill exactly one group with no padding,
    // so order grows from 8 to 12 and light 6 is lane 3.
    const std::uint32_t ref2 = emit_leaves(trail.child(1), four, placements, order);
    EXPECT_EQ(leaf_first_group(ref2), 2u);
    EXPECT_EQ(leaf_group_count(ref2), 1u);
    EXPECT_EQ(order.size(), 12u);
    EXPECT_EQ(placements[6].second, 3u);

    // An empty leaf appends nothing and points at the next free group, 3, with a count of 0.
    const std::uint32_t ref3 = emit_leaves(trail, std::span<const std::uint32_t>(), placements, order);
    EXPECT_EQ(ref3, make_leaf_reference(3, 0));
    EXPECT_EQ(order.size(), 12u);

    // An oversized leaf must be refused with an exception before anything is written.
    std::vector<std::uint32_t> too_many(61);
    std::iota(too_many.begin(), too_many.end(), 0u);
    std::vector<light_placement_t> big(61);
    EXPECT_THROW(emit_leaves(trail, too_many, big, order), std::length_error);
}

TEST(EmitLeaves, ConcurrentCallsOnDisjointRangesPlaceEveryLightOnce)
{
    constexpr std::uint32_t n = 20000;
    std::vector<std::uint32_t> lights(n);
    std::iota(lights.begin(), lights.end(), 0u);
    std::vector<light_placement_t> placements(n);
    leaf_order_t order;
    std::vector<std::uint32_t> refs(n / 5);  // ranges of 1 to 9 lights

    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    // Range sizes cycle 1 to 9 (1 + k % 9). The last range is clipped to what remains: 444 full
    // cycles of 45 lights leave 20.
    for (std::uint32_t first = 0, k = 0; first < n; ++k) {
        const std::uint32_t c = std::min(n - first, 1 + k % 9);
        ranges.push_back({first, c});
        first += c;
    }
    refs.resize(ranges.size());
    // Every range appends to the shared order concurrently. The trail is the range index, so each
    // placement can be traced back to its range.
    tbb::parallel_for(std::size_t(0), ranges.size(), [&](std::size_t r) {
        const light_trail_t trail{std::int32_t(r)};
        refs[r] = emit_leaves(trail, std::span(lights).subspan(ranges[r].first, ranges[r].second), placements, order);
    });

    // Every leaf is padded to whole groups, so the total length stays a multiple of four.
    ASSERT_EQ(order.size() % 4, 0u);
    std::vector<int> seen(n, 0);
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        // A group index times four gives the offset in order.
        const std::uint32_t start = 4 * leaf_first_group(refs[r]);
        // Ceiling division: 9 lights need 3 groups, 1 light needs 1.
        ASSERT_EQ(leaf_group_count(refs[r]), (ranges[r].second + 3) / 4);
        for (std::uint32_t i = 0; i < 4 * leaf_group_count(refs[r]); ++i) {
            const std::uint32_t l = order[start + i];
            if (i >= ranges[r].second) {
                EXPECT_EQ(l, empty_lane);
                continue;
            }
            ASSERT_LT(l, n);
            ++seen[l];
            EXPECT_EQ(placements[l].second, i);
            EXPECT_EQ(placements[l].first, light_trail_t(std::int32_t(r)));
        }
    }
    for (std::uint32_t l = 0; l < n; ++l)
        EXPECT_EQ(seen[l], 1) << l;
}

TEST(LightBoundsMerge, Table)
{
    const float4 x(1, 0, 0, 0), y(0, 1, 0, 0), z(0, 0, 1, 0);
    struct case_t {
        const char* name;
        emission_info_t a, b;
        float4 axis;
        float theta_o;
    };
    // A zero axis on the left yields the right cone, and one on the right changes nothing.
    // Opposite axes merge about a perpendicular axis with angle π/2. For x at 2.0 and -x at 1.5
    // the needed angle is (π + 2.0 + 1.5)/2, which exceeds π, so it is held at π.
    const case_t cases[] = {
        {"same axis keeps the wider cone", cone(z, 0.3f), cone(z, 0.5f), z, 0.5f},
        {"wider cone already holds the other", cone(z, 1.7f), cone(x, 0.1f), z, 1.7f},
        {"zero axis on the left takes the right cone", cone(float4(), 0), cone(y, 0.4f), y, 0.4f},
        {"zero axis on the right changes nothing", cone(y, 0.4f), cone(float4(), 2.0f), y, 0.4f},
        {"opposite x axes turn about z", cone(x, 0), cone(-x, 0), y, pi / 2},
        {"cones that cannot fit in less than the sphere", cone(x, 2.0f), cone(-x, 1.5f), x, 3.1415927f},
        {"perpendicular axes meet halfway", cone(x, 0), cone(y, 0), simd::normalize3(x + y), pi / 4},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        const emission_info_t u = merge(k.a, k.b);
        EXPECT_NEAR(angle_between(u.axis, k.axis), 0.0f, 1e-3f);
        EXPECT_NEAR(u.theta_o, k.theta_o, 1e-5f);
        // Containment is measured only between nonzero axes, since a zero axis has no angle.
        if (simd::dot3(k.b.axis, k.b.axis) > 0 && simd::dot3(k.a.axis, k.a.axis) > 0) {
            expect_contains(u, k.a);
            expect_contains(u, k.b);
        }
    }
}

// Axes along ±z: the rotation must turn about an axis perpendicular to them, else the
// merged cone would keep +z with θo = π/2 and miss -z entirely.
TEST(LightBoundsMerge, OppositeAxesAlongZStillGiveAConeHoldingBoth)
{
    const float4 z(0, 0, 1, 0);
    for (const auto& [a, b] : {std::pair{cone(z, 0), cone(-z, 0)}, std::pair{cone(-z, 0.2f), cone(z, 0.1f)}}) {
        const emission_info_t u = merge(a, b);
        expect_contains(u, a);
        expect_contains(u, b);
        EXPECT_LT(u.theta_o, 3.1415f);
    }
    // The merged axis must lie in the xy-plane, halfway between the two opposite axes.
    const emission_info_t u = merge(cone(z, 0), cone(-z, 0));
    EXPECT_NEAR(u.axis[2], 0.0f, 1e-6f);
    EXPECT_NEAR(u.theta_o, pi / 2, 1e-6f);
}

TEST(LightBoundsMerge, RandomConesAreAlwaysHeld)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), t(0.0f, 1.6f);
    for (int n = 0; n < 20000; ++n) {
        // A normalised cube sample gives a direction, not uniform on the sphere but covering every
        // side.
        const float4 a = simd::normalize3(float4(u(rng), u(rng), u(rng), 0));
        // Every fourth pair nearly opposite.
        const float4 b = n % 4 == 0 ? simd::normalize3(-a + float4(1e-4f * u(rng), 1e-4f * u(rng), 0, 0))
                                    : simd::normalize3(float4(u(rng), u(rng), u(rng), 0));
        const emission_info_t ca = cone(a, t(rng)), cb = cone(b, t(rng));
        const emission_info_t m = merge(ca, cb);
        // Looser tolerance for nearly opposite pairs, where the rotation step is least precise.
        expect_contains(m, ca, 2e-3f);
        expect_contains(m, cb, 2e-3f);
        EXPECT_NEAR(simd::dot3(m.axis, m.axis), 1.0f, 1e-5f);
        // Stops at the first failure instead of flooding 20000 reports.
        if (HasFailure())
            break;
    }
}

// A cone of the whole sphere holds any cone no wider: only the spread grows. A wider cone, a
// NaN angle or a NaN axis on the other side is no such case.
TEST(LightBoundsMerge, WholeSphereConeAbsorbsNarrowerCones)
{
    const float4 z(0, 0, 1, 0), x(1, 0, 0, 0);
    const float sphere = 3.1415927f;
    struct case_t {
        const char* name;
        emission_info_t b;
        float4 axis;
        float theta_o, theta_e;  // NaN where the answer is NaN
    };
    // Each expected spread is the larger of the two, e.g. max(0.5, 1.2). When b's angle 3.5
    // exceeds π, b's axis x is taken. NaN input gives a NaN angle, so axis and spread go
    // unchecked.
    const case_t cases[] = {
        {"narrow cone elsewhere", light(float4(0.0f), float4(1.0f), x, 0.2f, 1.2f, 1.0f), z, sphere, 1.2f},
        {"another whole sphere", light(float4(0.0f), float4(1.0f), -z, sphere, 0.1f, 1.0f), z, sphere, 0.5f},
        {"a wider angle wins", light(float4(0.0f), float4(1.0f), x, 3.5f, 0.1f, 1.0f), x, 3.5f, 0.5f},
        {"NaN angle", light(float4(0.0f), float4(1.0f), x, NAN, 0.1f, 1.0f), float4(NAN), NAN, 0.5f},
        {"NaN axis", light(float4(0.0f), float4(1.0f), float4(NAN, 0, 1, 0), 0.1f, 0.1f, 1.0f), float4(NAN), NAN, 0.5f},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        // Box [2,3] and power 2, so every case must merge to power 3, bounds_min.x 0 and
        // bounds_max.z 3, the NaN cases included.
        const emission_info_t a = light(float4(2.0f), float4(3.0f), z, sphere, 0.5f, 2.0f);
        const emission_info_t u = merge(a, k.b);
        EXPECT_EQ(u.power, 3.0f);
        EXPECT_EQ(u.bounds_min[0], 0.0f);
        EXPECT_EQ(u.bounds_max[2], 3.0f);
        if (std::isnan(k.theta_o)) {
            EXPECT_TRUE(std::isnan(u.theta_o));
            continue;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(u.axis[i], k.axis[i]) << i;
        EXPECT_EQ(u.theta_o, k.theta_o);
        EXPECT_EQ(u.theta_e, k.theta_e);
    }
}

TEST(LightBoundsMerge, BoundsPowerAndSpread)
{
    // The boxes interleave per axis, so the merged box takes its minimum from b on x and from a on
    // y. The power 2 + 3.5 = 5.5 is exact in float.
    const emission_info_t a = light(float4(0, 1, 2, 0), float4(1, 2, 3, 0), float4(0, 0, 1, 0), 0.1f, 0.3f, 2.0f);
    const emission_info_t b = light(float4(-1, 5, 2, 0), float4(0, 6, 2.5f, 0), float4(0, 0, 1, 0), 0.2f, 1.2f, 3.5f);
    const emission_info_t u = merge(a, b);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(u.bounds_min[k], std::min(a.bounds_min[k], b.bounds_min[k]));
        EXPECT_EQ(u.bounds_max[k], std::max(a.bounds_max[k], b.bounds_max[k]));
    }
    EXPECT_EQ(u.power, 5.5f);
    EXPECT_EQ(u.theta_e, 1.2f);

    // The empty summary is the identity on either side.
    for (const emission_info_t& m : {merge(emission_info_t{}, a), merge(a, emission_info_t{})}) {
        expect_same_bounds(m, a);
        EXPECT_EQ(m.power, a.power);
        EXPECT_EQ(m.theta_o, a.theta_o);
        EXPECT_EQ(m.theta_e, a.theta_e);
        // The nonzero z axis of a survives merging with the empty summary on either side.
        EXPECT_EQ(m.axis[2], 1.0f);
    }
}

TEST(Buckets, ResetEmptiesAndBucketIndexIsClamped)
{
    bucket_set_t set;
    set[5] = cone(float4(1, 0, 0, 0), 1);
    reset_buckets(set);
    // After reset every bucket is the empty summary: zero power, an inverted infinite box that any
    // real box replaces, and a zero axis.
    for (const emission_info_t& e : set) {
        EXPECT_EQ(e.power, 0);
        EXPECT_EQ(e.bounds_min[0], INFINITY);
        EXPECT_EQ(e.bounds_max[1], -INFINITY);
        EXPECT_EQ(simd::dot3(e.axis, e.axis), 0);
    }

    // The expected indices show unit-wide buckets over [0, 12] with a top index of 11. Values
    // below the range and NaN go to 0, and values above it go to 11. Every lane gets the same
    // value and axis 1 is binned.
    const float4 lower(0.0f), scale = bucket_scale(float4(12.0f));
    struct case_t {
        float c;
        int bucket;
    };
    for (const case_t& k : {case_t{0.0f, 0}, case_t{0.99f, 0}, case_t{1.0f, 1}, case_t{6.5f, 6}, case_t{12.0f, 11},
                            case_t{40.0f, 11}, case_t{-3.0f, 0}, case_t{NAN, 0}})
        EXPECT_EQ(bucket_of(float4(k.c), lower, scale, 1), k.bucket) << k.c;
}

// The three buckets of a code are bucket_of's, also at the edges: bounds of the range,
// values beyond it, infinities, NaN and a coordinate too large for an integer.
TEST(Buckets, CodeHoldsTheBucketOfEachAxis)
{
    // The tiny z extent makes the scale huge, and the zero w extent is never binned.
    const float4 lower(-1.0f, 0.0f, 2.0f, 0.0f), scale = bucket_scale(float4(12.0f, 3.0f, 1e-7f, 0.0f));
    const float values[] = {-1.0f, 0.0f, 0.2499f, 0.25f, 1.0f, 2.0f, 2.5f, 3.0f, 11.0f, 11.999f, 12.0f, -0.0f,
                            1e30f, -1e30f, INFINITY, -INFINITY, NAN, 5e-8f, 2.00000005f};
    for (const float x : values)
        for (const float y : values) {
            // x + y can overflow to infinity or give NaN (∞ + -∞), testing the z axis with
            // non-finite input. Lane w is ignored.
            const float4 c(x, y, y + x, 7.0f);
            const std::uint32_t code = bucket_code(c, lower, scale);
            // The code uses only the low 24 bits.
            EXPECT_EQ(code >> 24, 0u) << x << " " << y;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(bucket_on(code, axis), bucket_of(c, lower, scale, axis)) << x << " " << y << " axis " << axis;
        }
}

TEST(Buckets, ParallelFillMatchesTheSequentialFill)
{
    const auto lights = random_lights(6000, 5);
    std::vector<std::uint32_t> idx(lights.size());
    std::iota(idx.begin(), idx.end(), 0u);
    const float4 lower(-10.0f), scale = bucket_scale(float4(20.0f));

    // seq runs once over the whole range. par uses grain 1, so parallel_reduce splits and joins
    // repeatedly.
    parallel_fill_buckets_obj_t seq(lights.data(), idx.data(), lower, scale);
    seq(tbb::blocked_range<std::size_t>(0, idx.size()));

    parallel_fill_buckets_obj_t par(lights.data(), idx.data(), lower, scale);
    tbb::parallel_reduce(tbb::blocked_range<std::size_t>(0, idx.size(), 1), par);

    float total = 0;
    for (std::size_t k = 0; k < seq.buckets.size(); ++k) {
        SCOPED_TRACE(k);
        expect_same_bounds(par.buckets[k], seq.buckets[k]);
        EXPECT_NEAR(par.buckets[k].power, seq.buckets[k].power, 1e-3f);
        expect_contains(par.buckets[k], seq.buckets[k], 0.3f);  // cones agree up to merge order
        total += seq.buckets[k].power;
    }
    // Every light lands in one bucket per axis.
    const float sum = std::accumulate(lights.begin(), lights.end(), 0.0f,
                                      [](float s, const emission_info_t& e) { return s + e.power; });
    // Each light adds its power once per axis, so the buckets together hold three times the total.
    EXPECT_NEAR(total, 3 * sum, 3 * sum * 1e-5f);
}

// The fill records, for each position of its range, the code of the light there, and gives
// each bucket the box of the centroids that went into it.
TEST(Buckets, FillRecordsCodesByPositionAndBucketBoxes)
{
    const auto lights = random_lights(3000, 12);
    std::vector<std::uint32_t> idx(lights.size());
    std::iota(idx.begin(), idx.end(), 0u);
    // Shuffling separates a position from its light index, so codes must be written by position.
    std::shuffle(idx.begin(), idx.end(), std::mt19937(4));
    const float4 lower(-10.0f), scale = bucket_scale(float4(21.0f));

    // 0xDEAD marks slots the fill must leave untouched.
    std::vector<std::uint32_t> codes(idx.size(), 0xDEADu);
    parallel_fill_buckets_obj_t fill(lights.data(), idx.data(), lower, scale, codes.data());
    fill(tbb::blocked_range<std::size_t>(100, idx.size()));

    // Boxes are indexed axis * buckets_per_axis + bucket, the same layout the fill uses.
    std::array<centroid_box_t, 3 * buckets_per_axis> boxes;
    for (std::size_t i = 0; i < idx.size(); ++i) {
        if (i < 100) {
            EXPECT_EQ(codes[i], 0xDEADu);  // outside the range
            continue;
        }
        const float4 c = centroid(lights[idx[i]]);
        ASSERT_EQ(codes[i], bucket_code(c, lower, scale)) << i;
        for (int axis = 0; axis < 3; ++axis)
            boxes[std::size_t(axis * buckets_per_axis + bucket_of(c, lower, scale, axis))].add(c);
    }
    for (std::size_t k = 0; k < boxes.size(); ++k)
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(fill.boxes[k].lower[a], boxes[k].lower[a]) << k;
            EXPECT_EQ(fill.boxes[k].upper[a], boxes[k].upper[a]) << k;
        }
}

TEST(Buckets, ParallelMergeFoldsTheWholeRange)
{
    const auto lights = random_lights(10000, 8);
    std::vector<std::uint32_t> idx(lights.size());
    std::iota(idx.begin(), idx.end(), 0u);

    // A default emission_info_t is the empty summary, the identity for merge.
    emission_info_t seq;
    for (const emission_info_t& e : lights)
        seq.merge(e);
    parallel_merge_obj_t par(lights.data(), idx.data());
    tbb::parallel_reduce(tbb::blocked_range<std::size_t>(0, idx.size(), 1), par);

    expect_same_bounds(par.summary, seq);
    // Float sums in a different order drift slightly, hence the tolerance.
    EXPECT_NEAR(par.summary.power, seq.power, 1e-2f);
    for (const emission_info_t& e : lights)
        if (simd::dot3(e.axis, e.axis) > 0)
            expect_contains(par.summary, e, 1e-3f);
}

TEST(FlattenNodes, CopiesTheConcurrentStoreInOrder)
{
    // lanes[11][3] and child[0] tag each node with its index, so misplaced copies show up.
    struct node_t {
        float lanes[12][4];
        std::uint32_t child[4];
    };
    tbb::concurrent_vector<node_t> store;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        node_t n{};
        n.lanes[11][3] = float(i);
        n.child[0] = i;
        // child 1 is a leaf reference and child 0 a plain index, so is_leaf must tell the slots
        // apart.
        n.child[1] = make_leaf_reference(i, 1);
        store.push_back(n);
    }
    // dest starts at store index 100, so dest[i] must hold node i + 100.
    std::vector<node_t> dest(store.size() - 100);
    // Grain 37 gives uneven chunks that do not start at multiples of the grain.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(100, store.size(), 37),
                      [&](const auto& r) { flatten_nodes(r.begin(), r.end(), store, dest.data(), 100); });
    for (std::size_t i = 0; i < dest.size(); ++i) {
        ASSERT_EQ(dest[i].child[0], i + 100);
        ASSERT_EQ(dest[i].lanes[11][3], float(i + 100));
        EXPECT_FALSE(is_leaf(dest[i], 0));
        EXPECT_TRUE(is_leaf(dest[i], 1));
    }
}
