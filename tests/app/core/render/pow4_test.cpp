#include "app/core/render/pow4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Distance in representable floats; both arguments finite or equal infinities.
std::int64_t ulp_distance(float a, float b)
{
    auto ordered = [](float f) {
        std::int32_t i;
        std::memcpy(&i, &f, 4);
        return i < 0 ? std::int64_t(std::numeric_limits<std::int32_t>::min()) - i : std::int64_t(i);
    };
    return std::llabs(ordered(a) - ordered(b));
}

float from_bits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Four lanes at once, so that a lane mix-up shows as a wrong value in another lane.
void expect_close_to_pow(const float (&x)[4], float k, std::int64_t& worst, float& worst_x, float& worst_k)
{
    float out[4];
    _mm_storeu_ps(out, app::pow4(_mm_loadu_ps(x), k));
    for (int lane = 0; lane < 4; ++lane) {
        const float expected = std::pow(x[lane], k);
        const std::int64_t d = ulp_distance(out[lane], expected);
        if (d > worst) {
            worst = d;
            worst_x = x[lane];
            worst_k = k;
        }
    }
}

TEST(Pow4, StaysWithinFourUlpOfStdPowOverAMillionSamples)
{
    std::mt19937 random(20261214);
    // Every positive finite float, subnormals included, and every exponent the tone
    // mappings use (gamma 0.001 to 1000, and those divided by 2.2).
    std::uniform_int_distribution<std::uint32_t> any_positive(1, 0x7F7FFFFF);
    std::uniform_real_distribution<float> log_k(std::log(0.001f * 0.45454544f), std::log(1000.0f));
    // Pixel values as a render produces them, under the usual display exponent.
    std::uniform_real_distribution<float> pixel(0.0f, 4.0f);

    std::int64_t worst = 0;
    float worst_x = 0, worst_k = 0;
    for (int i = 0; i < 125'000; ++i) {
        const float k = std::exp(log_k(random));
        const float wide[4] = {from_bits(any_positive(random)), from_bits(any_positive(random)),
                               from_bits(any_positive(random)), from_bits(any_positive(random))};
        expect_close_to_pow(wide, k, worst, worst_x, worst_k);
        const float usual[4] = {pixel(random), pixel(random), pixel(random), pixel(random)};
        expect_close_to_pow(usual, 0.45454544f, worst, worst_x, worst_k);
    }
    EXPECT_LE(worst, 4) << "at x = " << worst_x << ", k = " << worst_k;
}

TEST(Pow4, SpecialValuesLaneByLane)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row_t {
        float x;
        float k;
        float expected;
    } rows[] = {
        {0.0f, 0.4545f, 0.0f},
        {-0.0f, 0.4545f, 0.0f},
        {-0.5f, 0.4545f, 0.0f},
        {-inf, 2.0f, 0.0f},
        {inf, 0.4545f, inf},
        {1.0f, 1000.0f, 1.0f},
        {1e30f, 1000.0f, inf},                           // overflow
        {0.5f, 151.0f, 0.0f},                            // k ln x = -104.7: below the limit
        {from_bits(1), 1.0f, from_bits(1)},              // the smallest subnormal, unchanged
        {from_bits(0x00400000), 0.5f, std::sqrt(from_bits(0x00400000))}, // 2^-127
    };
    for (const row_t& row : rows) {
        const float got = app::pow1(row.x, row.k);
        EXPECT_EQ(got, row.expected) << row.x << " ^ " << row.k;
        EXPECT_FALSE(std::signbit(got)) << row.x << " ^ " << row.k;
    }
    EXPECT_TRUE(std::isnan(app::pow1(nan, 0.4545f)));

    float out[4];
    _mm_storeu_ps(out, app::pow4(_mm_setr_ps(nan, -1.0f, 0.25f, inf), 0.5f));
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.5f);
    EXPECT_EQ(out[3], inf);
}

} // namespace
