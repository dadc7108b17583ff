// The image lookups of procedural hair: the repeat, the corner-to-corner bilinear blend
// over level 0, and the pixel conversions to gray and colour.

#include "texture_fixtures.h"

#include "shapes/hair_image_lookup.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace texture_fixtures;
using namespace gilext;

namespace {

plexo::iptr<i_image_t> gray_ramp()
{
    // 4 x 3 gray32f, pixel (x, y) = x + 10·y.
    return core_image({tiled<gray32f_pixel_t>(4, 3, [](int x, int y) { return gray32f_pixel_t(float(x + 10 * y)); })});
}

TEST(ProceduralHairImages, WithoutAnImageOrLevelTheDefaultsHold)
{
    EXPECT_EQ(sample_image_gray(nullptr, 0.3f, 0.4f), 1.0f);
    EXPECT_EQ(sample_image_rgb(nullptr, 0.3f, 0.4f), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    auto empty = core_image({});
    EXPECT_FALSE(has_first_level(empty.get()));
    EXPECT_EQ(sample_image_gray(empty.get(), 0.3f, 0.4f), 1.0f);
    EXPECT_TRUE(has_first_level(gray_ramp().get()));
}

TEST(ProceduralHairImages, PixelCentresRunCornerToCornerAndTheBlendIsBilinear)
{
    auto image = gray_ramp();
    struct row {
        float u, v, expected;
    };
    const row rows[] = {
        {0.0f, 0.0f, 0.0f},               // pixel (0, 0)
        {1.0f / 3.0f, 0.0f, 1.0f},        // fx = 1
        {0.5f, 0.0f, 1.5f},               // halfway between columns 1 and 2
        {0.0f, 0.5f, 10.0f},              // fy = 1: row 1, v not flipped
        {0.5f, 0.25f, 1.5f + 5.0f},       // fx = 1.5, fy = 0.5
        {1.25f, -0.25f, 0.75f + 15.0f},   // repeats: read at (0.25, 0.75)
        {0.25f, 0.75f, 0.75f + 15.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "uv " << r.u << ", " << r.v);
        EXPECT_NEAR(sample_image_gray(image.get(), r.u, r.v), r.expected, 1e-5f);
    }
}

TEST(ProceduralHairImages, NearTheLastPixelTheBlendWrapsToTheFirstColumnAndRow)
{
    // The weights come from the unclamped position: just below u = 1 the blend of column 3
    // reaches towards column 0 (x1 = (x0 + 1) mod W).
    auto image = core_image({tiled<gray32f_pixel_t>(2, 1, [](int x, int) { return gray32f_pixel_t(x ? 1.0f : 0.0f); })});
    EXPECT_NEAR(sample_image_gray(image.get(), 0.999f, 0.0f), 0.999f, 1e-4f);
    // Non-finite coordinates read the first pixel instead of going astray.
    EXPECT_EQ(sample_image_gray(image.get(), std::nanf(""), 0.0f), 0.0f);
    EXPECT_EQ(sample_image_gray(image.get(), INFINITY, -INFINITY), 0.0f);
}

// One-pixel images of every layout: the gray and colour values the hair reads.
struct pixel_case {
    const char* name;
    boost::shared_ptr<any_tiled_image_t> image;
    float gray;
    std::array<float, 3> rgb;
};

template <typename P>
boost::shared_ptr<any_tiled_image_t> one(const P& p)
{
    return uniform<P>(1, 1, p);
}

half_t h(float f) { return half_t(half(f)); }

TEST(ProceduralHairImages, EveryPixelLayoutConvertsWithoutGammaAndWithAlphaFirst)
{
    const float c8 = 128.0f / 255.0f;
    const float q = 0.25f, hq = float(half(0.6f)) * float(half(0.5f));
    const pixel_case cases[] = {
        {"gray8", one(gray8_pixel_t(51)), 0.2f, {0.2f, 0.2f, 0.2f}},
        {"gray16", one(gray16_pixel_t(13107)), 0.2f, {0.2f, 0.2f, 0.2f}},
        {"gray16f", one(gray16f_pixel_t(h(0.375f))), 0.375f, {0.375f, 0.375f, 0.375f}},
        {"gray32f", one(gray32f_pixel_t(2.5f)), 2.5f, {2.5f, 2.5f, 2.5f}},
        // 8-bit colour becomes an 8-bit gray first: (4915·255 + 8192) >> 14 = 76.
        {"rgb8", one(rgb8_pixel_t(255, 0, 0)), 76.0f / 255.0f, {1.0f, 0.0f, 0.0f}},
        // Alpha 128 on 255 in 8 bits: 128.
        {"rgba8", one(rgba8_pixel_t(255, 255, 255, 128)), c8, {c8, c8, c8}},
        {"rgb16", one(rgb16_pixel_t(65535, 0, 0)), 0.30f, {1.0f, 0.0f, 0.0f}},
        // 65535 · 16384 / 65535 in integers.
        {"rgba16", one(rgba16_pixel_t(65535, 0, 65535, 16384)), 0.41f * 16384.0f / 65535.0f,
         {16384.0f / 65535.0f, 0.0f, 16384.0f / 65535.0f}},
        {"rgb16f", one(rgb16f_pixel_t(h(1.0f), h(0.0f), h(0.5f))), 0.30f + 0.055f, {1.0f, 0.0f, 0.5f}},
        {"rgba16f", one(rgba16f_pixel_t(h(0.6f), h(0.6f), h(0.6f), h(0.5f))), float(half(hq)),
         {float(half(hq)), float(half(hq)), float(half(hq))}},
        {"rgb32f", one(rgb32f_pixel_t(0.0f, 2.0f, 0.0f)), 1.18f, {0.0f, 2.0f, 0.0f}},
        {"rgba32f", one(rgba32f_pixel_t(0.5f, 0.5f, 0.5f, 0.5f)), q, {q, q, q}},
        // (R, G, B)/255 · 2^(E − 128) with E = 130; gray by the Rec. 709 weights.
        {"rgbe8", one(rgbe8_pixel_t(255, 0, 51, 130)), (0.212671f + 0.072169f * 0.2f) * 4.0f, {4.0f, 0.0f, 0.8f}},
        {"rgbe8 E 0", one(rgbe8_pixel_t(255, 255, 255, 0)), 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const pixel_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = core_image({c.image});
        EXPECT_NEAR(sample_image_gray(image.get(), 0.3f, 0.7f), c.gray, 1e-5f);
        const auto rgb = sample_image_rgb(image.get(), 0.3f, 0.7f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgb[i], c.rgb[i], 1e-5f) << "channel " << i;
    }
}

} // namespace
