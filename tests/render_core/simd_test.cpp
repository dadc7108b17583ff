/*
 * Tests the SIMD float4 and int4 types lane by lane: lane order through loads, stores and
 * shuffles, per-lane comparisons turned into bit masks, refined reciprocal estimates against exact
 * division, rounding at ties and extremes, three-component vector products, and integer shifts and
 * conversions. Most checks expect exact equality, so any change in lane order or rounding shows up
 * at once.
 */
#include "simd/float4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace VORTA_NS::simd;

namespace {

// Exact comparison of all four lanes, w included.
void expect_lanes(const float4& v, float a, float b, float c, float d)
{
    EXPECT_EQ(v[0], a);
    EXPECT_EQ(v[1], b);
    EXPECT_EQ(v[2], c);
    EXPECT_EQ(v[3], d);
}

// The refined estimates reach about 22 bits everywhere; the raw estimates differ between
// processor makers, so only this bound is portable.
constexpr float refined_tolerance = 1e-6f;

} // namespace

TEST(Float4, LanesKeepTheirOrderThroughLoadsStoresAndShuffles)
{
    // The input and output arrays are kept 16-byte aligned for load and store.
    alignas(16) float in[4] = {1, 2, 3, 4};
    const float4 a = float4::load(in);
    expect_lanes(a, 1, 2, 3, 4);
    expect_lanes(shuffle<3, 2, 1, 0>(a), 4, 3, 2, 1);
    expect_lanes(broadcast<2>(a), 3, 3, 3, 3);
    EXPECT_EQ(a.x(), 1);
    EXPECT_EQ(a.w(), 4);
    alignas(16) float out[4];
    (a * 2.0f).store(out);
    EXPECT_EQ(out[3], 8);
    EXPECT_EQ(reduce_add(a), 10);
    EXPECT_EQ(reduce_min(float4(3, -1, 7, 2)), -1);
    EXPECT_EQ(reduce_max(float4(3, -1, 7, 2)), 7);
}

TEST(Float4, ComparisonsMasksAndSelectWorkPerLane)
{
    const float4 a(1, 5, -2, 0), b(2, 5, -3, std::numeric_limits<float>::quiet_NaN());
    // Bit i of a mask is lane i; only lane 0 satisfies 1 < 2, which gives 0b0001.
    EXPECT_EQ(movemask(a < b), 0b0001);
    EXPECT_EQ(movemask(a <= b), 0b0011);
    EXPECT_EQ(movemask(a > b), 0b0100);
    EXPECT_EQ(movemask(a == b), 0b0010);
    // Lane 3 compares against NaN, so it is unequal, though not less, greater or equal.
    EXPECT_EQ(movemask(a != b), 0b1101);  // NaN compares unequal
    EXPECT_TRUE(any(a < b));
    EXPECT_FALSE(all(a < b));
    EXPECT_TRUE(none(a > float4(10.0f)));
    expect_lanes(select(a < b, float4(10.0f), float4(20.0f)), 10, 20, 20, 20);
    expect_lanes(min(a, float4(1, 2, 3, 4)), 1, 2, -2, 0);
    expect_lanes(max(a, float4(1, 2, 3, 4)), 1, 5, 3, 4);
    expect_lanes(abs(float4(-1, 2, -0.0f, -4)), 1, 2, 0, 4);
    // The sign is taken from −0.0 too, so lane 2 becomes −3.
    expect_lanes(copysign(float4(1, 2, 3, 4), float4(-1, 1, -0.0f, 0)), -1, 2, -3, 4);
    expect_lanes(clamp(float4(-5, 0.5f, 5, 1), float4(0.0f), float4(1.0f)), 0, 0.5f, 1, 1);
}

TEST(Float4, RefinedEstimatesAreAccurateAndScalarMatchesVector)
{
    const std::vector<float> values = {1e-30f, 3e-7f, 0.1f, 0.5f, 1.0f, 1.9999f, 3.0f, 7.77f, 1e5f, 6.5e18f, 1e30f};
    for (float x : values) {
        for (float s : {x, -x}) {
            const float want = 1.0f / s;
            EXPECT_NEAR(rcp(float4(s)).x(), want, std::abs(want) * refined_tolerance) << s;
            // The scalar overload must match the vector lane bit for bit, not merely come close.
            EXPECT_EQ(rcp(s), rcp(float4(s)).x()) << s;
        }
        const float want = 1.0f / std::sqrt(x);
        EXPECT_NEAR(rsqrt(float4(x)).x(), want, want * refined_tolerance) << x;
        EXPECT_EQ(rsqrt(x), rsqrt(float4(x)).x()) << x;
        // The refinement is what makes the difference: the raw estimate is far coarser.
        EXPECT_NEAR(rcp_estimate(float4(x)).x(), 1.0f / x, (1.0f / x) * 1e-3f);
    }
}

TEST(Float4, RoundingHandlesTiesNegativesAndHugeValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Ties go to the even neighbour: 0.5 → 0, 1.5 → 2, −2.5 → −2.
    expect_lanes(round_nearest(float4(0.5f, 1.5f, -2.5f, 2.4f)), 0, 2, -2, 2);
    // The literal 16777217 is stored as 16777216, and −3e9 is already whole; 8388607.5 is a tie
    // that rounds to the even 8388608, and −0.4 rounds to −0.
    expect_lanes(round_nearest(float4(16777217.0f, -3e9f, 8388607.5f, -0.4f)), 16777216.0f, -3e9f, 8388608.0f, -0.0f);
    expect_lanes(floor(float4(-0.5f, 1.0f, 2.9f, -3.0f)), -1, 1, 2, -3);
    // NaN and the infinities pass through floor unchanged, and 1e20 is already an integer.
    const float4 r = floor(float4(nan, inf, -inf, 1e20f));
    EXPECT_TRUE(std::isnan(r[0]));
    EXPECT_EQ(r[1], inf);
    EXPECT_EQ(r[2], -inf);
    EXPECT_EQ(r[3], 1e20f);
}

TEST(Float4, VectorProductsUseXyzOnly)
{
    // Each w lane is 100, so any use of w would spoil the results: dot3 = 4 + 10 + 18 = 32, and
    // cross3 = (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3, 6, −3).
    const float4 a(1, 2, 3, 100), b(4, 5, 6, 100);
    EXPECT_EQ(dot3(a, b), 32);
    const float4 c = cross3(a, b);
    EXPECT_EQ(c[0], -3);
    EXPECT_EQ(c[1], 6);
    EXPECT_EQ(c[2], -3);
    // The length of (3, 0, 4) is 5, giving (0.6, 0, 0.8); the 9 in w is ignored.
    const float4 n = normalize3(float4(3, 0, 4, 9));
    EXPECT_NEAR(n[0], 0.6f, 1e-6f);
    EXPECT_NEAR(n[2], 0.8f, 1e-6f);
    EXPECT_NEAR(dot3(n, n), 1.0f, 2e-6f);
}

TEST(Int4, ArithmeticShiftsAndConversions)
{
    const int4 a(1, -2, 3, -4), b(5, 6, -7, 8);
    EXPECT_EQ((a + b)[1], 4);
    EXPECT_EQ((a - b)[2], 10);
    EXPECT_EQ((a << 2)[3], -16);
    EXPECT_EQ((a >> 1)[1], -1);            // arithmetic
    // −2 is 0xFFFFFFFE, and a logical shift by 28 leaves 0xF.
    EXPECT_EQ(srl(a, 28)[1], 0xF);         // logical
    EXPECT_EQ(min(a, b)[2], -7);
    EXPECT_EQ(max(a, b)[3], 8);
    // Lanes 0, 1 and 3 are smaller (1<5, −2<6, −4<8), but lane 2 is not (3 < −7 fails), giving
    // 0b1011.
    EXPECT_EQ(movemask(a < b), 0b1011);
    EXPECT_EQ(movemask(a == int4(1, 0, 3, 0)), 0b0101);
    EXPECT_EQ(select(a > b, a, b)[2], 3);
    EXPECT_EQ(to_float(a)[3], -4.0f);
    // Truncation goes toward zero, so −2.7 becomes −2.
    EXPECT_EQ(to_int_trunc(float4(2.7f, -2.7f, 0, 0))[1], -2);
    // Round-to-int also sends the tie −2.5 to the even −2.
    EXPECT_EQ(to_int_round(float4(2.7f, -2.5f, 0, 0))[1], -2);
    // A bit cast there and back restores −7 exactly.
    EXPECT_EQ(as_int(as_float(b))[2], -7);
    EXPECT_EQ((int4(0xF0) & int4(0x3C))[0], 0x30);
    EXPECT_EQ((int4(0xF0) | int4(0x0F))[0], 0xFF);
}
