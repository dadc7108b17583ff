// The core image: its levels, the two luminance distributions built on first request, and
// its memory size.

#include "images/texel_decode.h"
#include "ids.h"

#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace VORTA_NS;
using namespace texture_fixtures;
using gilext::gray8_pixel_t;
using gilext::rgb16f_pixel_t;
using gilext::rgb8_pixel_t;

namespace {

// All three channels get the same value, rounded to half precision, so the pixel is neutral grey.
rgb16f_pixel_t grey16f(float v)
{
    rgb16f_pixel_t p;
    p[0] = p[1] = p[2] = Imath::half(v);
    return p;
}

// A 32 x 16 picture with a bright blob and a gradient.
gilext::tiled_levels_t lumpy_level()
{
    // The gradient runs from 0.05 at x = 0 to 0.67 at x = 31. The blob adds 40 on x 18..22 and y
    // 4..6, 15 pixels in all, so a small patch carries most of the weight.
    return {tiled<rgb16f_pixel_t>(32, 16, [](int x, int y) {
        const float blob = (std::abs(x - 20) < 3 && std::abs(y - 5) < 2) ? 40.0f : 0.0f;
        return grey16f(0.05f + 0.02f * float(x) + blob);
    })};
}

} // namespace

// Three checks: pdf integrates to one over the unit square, each sample's reported pdf equals pdf
// at its point, and sample counts per pixel cell fit the cell probabilities.
TEST(ImageDistribution, DensityIntegratesToOneAndSamplesFollowIt)
{
    auto image = core_image(lumpy_level());
    const auto& d = image->get_distribution();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->width(), 32);
    ASSERT_EQ(d->height(), 16);

    // Midpoint rule on a grid four times finer than the cells.
    double integral = 0;
    // The grid has 4 x 4 points per cell over 32 x 16 cells. The domain has area 1, so the mean of
    // pdf is the integral.
    const int n = 128, m = 64;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i)
            integral += d->pdf({(float(i) + 0.5f) / n, (float(j) + 0.5f) / m});
    EXPECT_NEAR(integral / (n * m), 1.0, 1e-3);

    // Chi-square of 200000 samples against the cell probabilities.
    const int cells = 32 * 16, samples = 200000;
    std::vector<int> counts(cells, 0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    for (int s = 0; s < samples; ++s) {
        const auto r = d->sample(uniform(rng), uniform(rng));
        // The min keeps a sample at exactly 1.0 in the last cell: 1.0 * 32 would index column 32.
        const int cx = std::min(int(r.p.x * 32), 31), cy = std::min(int(r.p.y * 16), 15);
        ++counts[cy * 32 + cx];
        // The tolerance is relative to the sample's own pdf, because the blob makes pdf values
        // span a wide range.
        EXPECT_NEAR(r.pdf, d->pdf(r.p), 1e-3f * r.pdf);
    }
    double chi2 = 0;
    for (int c = 0; c < cells; ++c) {
        // Cell c has column c % 32 and row c / 32. Its probability is pdf at the cell centre times
        // the cell area 1 / cells, which treats the density as constant inside a cell.
        const double expected = samples * d->pdf({(float(c % 32) + 0.5f) / 32, (float(c / 32) + 0.5f) / 16}) / cells;
        chi2 += (counts[c] - expected) * (counts[c] - expected) / expected;
    }
    // 511 degrees of freedom: the 0.999 quantile is about 622.
    EXPECT_LT(chi2, 622.0);
}

TEST(ImageDistribution, PicksTheFirstLevelOfAtMost512PixelsAndBuildsOnce)
{
    gilext::tiled_levels_t chain;
    // The height is floored at 1, so the chain runs 1024x512, 512x256, ... down to 2x1 and then
    // 1x1.
    for (int w = 1024, h = 512; w >= 1; w /= 2, h = std::max(h / 2, 1))
        chain.push_back(uniform<gray8_pixel_t>(w, h, gray8_pixel_t(128)));
    auto image = core_image(chain);
    const auto& d = image->get_distribution();
    ASSERT_TRUE(d);
    // Level 0 (1024 x 512) is passed over and the 512 x 256 level is used.
    EXPECT_EQ(d->width(), 512);
    EXPECT_EQ(d->height(), 256);
    // A second call returns the same object, so the distribution is built once and then kept.
    EXPECT_EQ(image->get_distribution().get(), d.get());

    // A 512 x 512 first level is used as it is, without stepping down.
    auto square = core_image({uniform<gray8_pixel_t>(512, 512, gray8_pixel_t(1)), uniform<gray8_pixel_t>(1, 1, gray8_pixel_t(1))});
    EXPECT_EQ(square->get_distribution()->width(), 512);

    // With no levels there is nothing to build from: both distributions come back null.
    auto none = core_image({});
    EXPECT_FALSE(none->get_distribution());
    EXPECT_FALSE(none->get_latlong_distribution());
}

// An all-black level gives zero weights everywhere, and a single pixel gives one weight. Both must
// come out as the uniform density on the unit square.
TEST(ImageDistribution, FlooredWeightsMakeBlackAndOnePixelPicturesUniform)
{
    for (auto level : {uniform<gray8_pixel_t>(8, 4, gray8_pixel_t(0)), uniform<gray8_pixel_t>(1, 1, gray8_pixel_t(255))}) {
        auto image = core_image({level});
        // The lat-long distribution must also be uniform here, so its sine row weighting cannot
        // take effect on these two pictures.
        for (const auto* d : {image->get_distribution().get(), image->get_latlong_distribution().get()}) {
            ASSERT_TRUE(d);
            for (float u : {0.0f, 0.3f, 0.99f}) {
                EXPECT_NEAR(d->pdf({u, 0.6f}), 1.0f, 1e-5f);
                // A uniform distribution maps the random pair straight through: sample(u, 0.4)
                // lands at (u, 0.4) with pdf 1.
                const auto s = d->sample(u, 0.4f);
                EXPECT_NEAR(s.p.x, u, 1e-5f);
                EXPECT_NEAR(s.p.y, 0.4f, 1e-5f);
                EXPECT_NEAR(s.pdf, 1.0f, 1e-5f);
            }
        }
    }
}

TEST(ImageDistribution, LatLongRowsFollowTheSineOfThePolarAngle)
{
    // The level is 4 wide and 8 tall with equal luminance, so row weights differ only by the
    // lat-long factor.
    auto image = core_image({uniform<rgb16f_pixel_t>(4, 8, grey16f(0.5f))});
    const auto& d = image->get_latlong_distribution();
    ASSERT_TRUE(d);
    // The marginal cdf over 8 rows has 9 entries. The difference of neighbours is the probability
    // of a row, which should be sin(pi (y + 0.5) / 8) normalised by its sum.
    const float* m = d->marginal().cdf();
    float norm = 0;
    for (int y = 0; y < 8; ++y)
        norm += std::sin(3.1415927f * (float(y) + 0.5f) / 8);
    for (int y = 0; y < 8; ++y)
        EXPECT_NEAR(m[y + 1] - m[y], std::sin(3.1415927f * (float(y) + 0.5f) / 8) / norm, 1e-6f) << y;
    // The lat-long distribution is a separate object from the plain one.
    EXPECT_NE(d.get(), image->get_distribution().get());
}

TEST(ImageDistribution, MemorySizeCountsPixelsAndOneRowTablePerDistribution)
{
    // 4 x 2 rgb8 pixels is 8 pixels of 3 bytes, 24 bytes before any distribution exists.
    auto image = core_image({uniform<rgb8_pixel_t>(4, 2, rgb8_pixel_t(1, 2, 3))});
    EXPECT_EQ(image->get_memory_size(), 24);
    image->get_distribution();
    // Building a distribution adds 5 * 4 + 8 bytes, and 5 is one more than the width of 4. The
    // lat-long one adds the same amount again.
    EXPECT_EQ(image->get_memory_size(), 24 + 5 * 4 + 8);
    image->get_latlong_distribution();
    EXPECT_EQ(image->get_memory_size(), 24 + 2 * (5 * 4 + 8));
}

TEST(ImageDistribution, AnswersOnlyItsOwnInterface)
{
    // The empty image is enough, since only the interface queries are checked.
    auto image = core_image({});
    plexo::iptr<plexo::i_unknown_t> out = plexo::iptr<plexo::i_unknown_t>(image.get());
    // A refused query clears out even though it already held the image.
    EXPECT_FALSE(image->query_interface(iid_param, out.out()));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(image->query_interface(iid_image, out.out()));
    EXPECT_EQ(out.get(), static_cast<plexo::i_unknown_t*>(image.get()));
}

TEST(ImageDistribution, PixelLuminanceUsesEachLayoutsRule)
{
    gilext::rgbe8_pixel_t e(128, 64, 32, 129);
    EXPECT_FLOAT_EQ(pixel_luminance(e), (0.212671f * 128 / 255 + 0.71516f * 64 / 255 + 0.072169f * 32 / 255) * 2);
    e[3] = 1;
    EXPECT_EQ(pixel_luminance(e), 0.0f);
    EXPECT_NEAR(pixel_luminance(rgb8_pixel_t(255, 0, 0)), 0.2126f, 1e-6f);
    // The integer expression 65535 * 32768 / 65535 is 32768, which fits in 32 bits. The expected
    // value is therefore full white weighted by alpha 32768 / 65535.
    EXPECT_NEAR(pixel_luminance(gilext::rgba16_pixel_t(65535, 65535, 65535, 32768)),
        (0.30f + 0.59f + 0.11f) * float(65535u * 32768u / 65535u) / 65535.0f, 1e-6f);
    // A gray8 value is decoded through a 2.2 power curve: (128 / 255)^2.2.
    EXPECT_NEAR(pixel_luminance(gray8_pixel_t(128)), std::pow(128.0f / 255.0f, 2.2f), 1e-7f);
    EXPECT_NEAR(pixel_luminance(gilext::rgba32f_pixel_t(1.0f, 1.0f, 1.0f, 0.5f)), 0.5f, 1e-6f);
}
