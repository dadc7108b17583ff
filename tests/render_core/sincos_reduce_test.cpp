#include "math/sincos_reduce.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace VORTA_NS;
using simd::float4;

namespace {

// The light code's single-precision polynomials on the reduced argument (|r| ≤ π/4).
float poly_cos(float y)
{
    const float z = y * y;
    return 1.0f - 0.5f * z + z * z * ((2.4433157e-5f * z - 0.0013887315f) * z + 0.041666646f);
}
float poly_sin(float y)
{
    const float z = y * y;
    return y + y * z * ((-0.00019515296f * z + 0.00833216f) * z - 0.16666654f);
}

void sin_cos(float r, int q, float& s, float& c)
{
    const float ps = poly_sin(r), pc = poly_cos(r);
    switch (q & 3) {
    case 0: s = ps; c = pc; break;
    case 1: s = pc; c = -ps; break;
    case 2: s = -ps; c = -pc; break;
    default: s = -pc; c = ps; break;
    }
}

// Distance in units in the last place, on the ordered integer line of floats.
std::int64_t ulp_distance(float a, float b)
{
    auto key = [](float f) {
        const std::int32_t i = std::bit_cast<std::int32_t>(f);
        return i < 0 ? std::int64_t(std::numeric_limits<std::int32_t>::min()) - i : std::int64_t(i);
    };
    return std::llabs(key(a) - key(b));
}

} // namespace

TEST(SincosReduce, SmallArgumentsFollowTheCheapPaths)
{
    const auto a = math::sincos_reduce(float4(0.5f));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.r[i], 0.5f);
        EXPECT_EQ(a.q[i], 0.0f);
    }
    const auto b = math::sincos_reduce(float4(1.0f, 0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(b.r[0], 1.0f - 1.5707963267948966f, 1e-7f);
    EXPECT_EQ(b.q[0], 1.0f);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(b.r[i], 0.5f);
        EXPECT_EQ(b.q[i], 0.0f);
    }
}

// Reference remainders, computed with exact rational arithmetic on the float arguments.
TEST(SincosReduce, MatchesExactReductionIncludingHugeArguments)
{
    struct case_t {
        float x;
        int q;
        float r;
    };
    const case_t cases[] = {
        {1e6f, 0, -0.35756418108940125f},
        {3.4028234663852886e38f, 0, -0.5490493178367615f},
        {1e10f, 0, -0.5092310905456543f},
        {201.5f, 0, 0.4380701780319214f},
        {1e20f, 0, 0.7162711024284363f},
        {12345.677734375f, 0, -0.7813942432403564f},
        {7e5f, 2, -0.25029492378234863f},
        {1000.0f, 1, -0.5972601771354675f},
        {1.2676506002282294e30f, 3, 0.5111477971076965f},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.x);
        int q = -1;
        const float r = float(math::rem_pio2(k.x, q));
        EXPECT_EQ(q, k.q);
        EXPECT_LE(ulp_distance(r, k.r), 1);
        // The same through the four-lane entry, next to a small lane.
        const auto v = math::sincos_reduce(float4(k.x, 0.001f, 3.0f, k.x));
        EXPECT_LE(ulp_distance(v.r[0], k.r), 1);
        EXPECT_EQ(v.q[3], float(k.q));
        EXPECT_EQ(v.r[1], 0.001f);
        EXPECT_EQ(v.q[1], 0.0f);
        EXPECT_EQ(v.q[2], 2.0f);  // 3 = 2·π/2 - 0.14…
        EXPECT_NEAR(v.r[2], 3.0f - 3.14159265358979f, 1e-7f);
    }
}

TEST(SincosReduce, InfinityAndNanGiveNanWithQuadrantZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    const auto v = math::sincos_reduce(float4(inf, 1.0f, std::nanf(""), 300.0f));
    EXPECT_TRUE(std::isnan(v.r[0]));
    EXPECT_EQ(v.q[0], 0.0f);
    EXPECT_TRUE(std::isnan(v.r[2]));
    EXPECT_EQ(v.q[2], 0.0f);
    EXPECT_NEAR(v.r[1], 1.0f - 1.5707963267948966f, 1e-7f);
    EXPECT_EQ(v.q[1], 1.0f);
    int q;
    EXPECT_EQ(math::rem_pio2(0.0f, q), 0.0);
    EXPECT_EQ(q, 0);
}

// Ten million arguments over every path: the polynomials on the reduced argument agree
// with glibc's sinf and cosf to 2 ulp.
TEST(SincosReduce, PolynomialsOnTheReductionStayWithinTwoUlpOfGlibc)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> bits(0, 0x7f7fffff);  // every finite non-negative float

    auto argument = [&](int n) -> float {
        switch (n % 5) {
        case 0: return unit(rng) * 1.5707964f;                      // first two paths
        case 1: return unit(rng) * 62.831852f;                      // up to 20π
        case 2: return 62.831852f + unit(rng) * (201.06194f - 62.831852f);  // up to 128·π/2
        case 3: return std::exp2(unit(rng) * 127.0f);               // log-uniform up to 2^127
        default: return std::bit_cast<float>(bits(rng));            // any finite float
        }
    };

    constexpr int total = 10'000'000;
    std::int64_t worst = 0;
    float worst_x = 0;
    alignas(16) float x[4];
    for (int n = 0; n < total; n += 4) {
        // Keep the lanes of one vector on one path so each path is exercised on its own.
        for (int i = 0; i < 4; ++i)
            x[i] = argument(n);
        const auto red = math::sincos_reduce(float4::load(x));
        for (int i = 0; i < 4; ++i) {
            float s, c;
            sin_cos(red.r[i], int(red.q[i]), s, c);
            const std::int64_t d = std::max(ulp_distance(s, std::sin(x[i])), ulp_distance(c, std::cos(x[i])));
            if (d > worst) {
                worst = d;
                worst_x = x[i];
            }
        }
    }
    EXPECT_LE(worst, 2) << "at x = " << worst_x;
}
