// The exposure factor of an environment image from its luminance distribution.

#include "imaging/luminance_percentile.h"

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace gilext;
using gilext::test::tiled_fixture;

namespace {

float percentile_of(const std::vector<float>& values, int width, float quantile = 0.95f)
{
    // A width of 0 skips the division and gives an empty image; integer division drops any
    // trailing partial row, while a whole extra row (as in the non-finite test: 930 values at
    // width 30 give 31 rows) is kept.
    const int height = width == 0 ? 0 : int(values.size()) / width;
    tiled_fixture<gray32f_pixel_t> t(width, height);
    // Values fill the view row-major: index i lands at column i % width, row i / width.
    for (int i = 0; i < width * height; ++i) t.view()(i % width, i / width) = gray32f_pixel_t(float32_t{values[std::size_t(i)]});
    return environment_luminance_percentile(any_tiled_image_view_t(t.view()), quantile);
}

TEST(environment_luminance_percentile, uniform_ramp_gives_the_reciprocal_quantile)
{
    std::vector<float> ramp(100 * 100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / float(ramp.size() - 1);
    // The ramp spans 0 to 1, and the expected 1.0526 is 1 / 0.95, the reciprocal of the default
    // quantile.
    EXPECT_NEAR(percentile_of(ramp, 100), 1.0526f, 0.002f);
}

TEST(environment_luminance_percentile, two_levels)
{
    std::vector<float> v(64 * 64);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i % 2 ? 1.0f : 0.5f;
    EXPECT_NEAR(percentile_of(v, 64), 1.9998f, 1e-3f);
}

TEST(environment_luminance_percentile, black_and_empty_images)
{
    // An all-black image, an empty vector and a 7x0 image with no rows must all give the same 1e13
    // result rather than dividing by zero.
    EXPECT_NEAR(percentile_of(std::vector<float>(32 * 16, 0.0f), 32), 1.0e13f, 1.0e8f);
    EXPECT_NEAR(percentile_of({}, 0), 1.0e13f, 1.0e8f);
    tiled_fixture<rgb8_pixel_t> wide(7, 0);
    EXPECT_NEAR(environment_luminance_percentile(any_tiled_image_view_t(wide.view()), 0.95f), 1.0e13f, 1.0e8f);
}

TEST(environment_luminance_percentile, constant_images)
{
    EXPECT_FLOAT_EQ(percentile_of(std::vector<float>(50 * 20, 1.0f), 50), 1.0e8f);
    // Constant level 4 gives 1e8 / 4 = 2.5e7, checked to a relative tolerance of 1e-6.
    EXPECT_NEAR(percentile_of(std::vector<float>(50 * 20, 4.0f), 50), 2.5e7f, 2.5e7f * 1e-6f);
}

TEST(environment_luminance_percentile, quantile_zero_takes_the_first_bin)
{
    std::vector<float> ramp(100 * 100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / float(ramp.size() - 1);
    const float p98 = 0.98f;
    // Quantile 0 expects 10000 / 0.98 ≈ 10204, quantile 1 expects 1 / 0.98 ≈ 1.0204.
    EXPECT_NEAR(percentile_of(ramp, 100, 0.0f), 10000.0f / p98, 10.0f);
    EXPECT_NEAR(percentile_of(ramp, 100, 1.0f), 1.0f / p98, 0.002f); // the last bin: 1 / p98
}

// Negative luminances count as black, not as the brightest pixels.
TEST(environment_luminance_percentile, negative_values_count_as_zero)
{
    std::vector<float> with_negatives(40 * 40), with_zeros(40 * 40);
    for (std::size_t i = 0; i < with_negatives.size(); ++i) {
        const float v = float(i % 97) / 96.0f;
        // Every fifth pixel becomes -50 in one image and 0 in the other; the results must match
        // exactly.
        with_negatives[i] = i % 5 == 0 ? -50.0f : v;
        with_zeros[i] = i % 5 == 0 ? 0.0f : v;
    }
    EXPECT_EQ(percentile_of(with_negatives, 40), percentile_of(with_zeros, 40));
}

// Infinite and NaN luminances are left out: they neither set the maximum nor fill a bin.
TEST(environment_luminance_percentile, non_finite_values_are_skipped)
{
    std::vector<float> clean(30 * 30);
    for (std::size_t i = 0; i < clean.size(); ++i) clean[i] = float(i % 31) / 30.0f;
    const float expected = percentile_of(clean, 30);

    std::vector<float> with_bad = clean;
    for (int i = 0; i < 30; ++i) // one more row of non-finite values, the last one NaN
        with_bad.push_back(i % 2 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN());
    // The extra row makes the image 30x31, yet the result must equal the 30x30 clean one exactly.
    EXPECT_EQ(percentile_of(with_bad, 30), expected);

    std::vector<float> ones(30 * 30, 1.0f);
    // A single infinity among ones must still give the constant-image value 1e8 exactly.
    ones[17] = std::numeric_limits<float>::infinity();
    EXPECT_FLOAT_EQ(percentile_of(ones, 30), 1.0e8f);
}

TEST(environment_luminance_percentile, reads_every_pixel_type_through_its_luminance)
{
    // rgbe8 white at exponent 128 is luminance 1.0: the constant case gives 1e8
    tiled_fixture<rgbe8_pixel_t> e(20, 10);
    // Sets each element of the fixture's tile storage directly rather than through the view.
    for (auto& p : e.tiles) p = rgbe8_pixel_t(255, 255, 255, 128);
    EXPECT_NEAR(environment_luminance_percentile(any_tiled_image_view_t(e.view()), 0.95f), 1.0e8f, 1e3f);
    // rgba8 with alpha 0 is black
    tiled_fixture<rgba8_pixel_t> a(20, 10);
    for (auto& p : a.tiles) p = rgba8_pixel_t(255, 255, 255, 0);
    // Expects the same 1e13 as the all-black images.
    EXPECT_NEAR(environment_luminance_percentile(any_tiled_image_view_t(a.view()), 0.95f), 1.0e13f, 1.0e8f);
}

} // namespace
