// Thumbnail exposure and tone mapping.

#include "imaging/thumbnail.h"

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <typeinfo>

using namespace gilext;
using gilext::test::view_bytes;

namespace {

TEST(thumbnail_auto_exposure, constant_and_black_images)
{
    // A constant luminance of 2 gives a scale of 1e8 / 2 = 5e7, checked to a relative tolerance of
    // one part in a million.
    any_image_t two(rgb32f_image_t(20, 10));
    gil::fill_pixels(gil::view(boost::variant2::get<rgb32f_index>(two)), rgb32f_pixel_t(float32_t{2.0f}, float32_t{2.0f}, float32_t{2.0f}));
    EXPECT_NEAR(thumbnail_auto_exposure(gil::view(two), 0.95f), 5.0e7f, 5.0e7f * 1e-6f);

    any_image_t black(gray8_image_t(9, 9));
    gil::fill_pixels(gil::view(boost::variant2::get<gray8_index>(black)), gray8_pixel_t(0));
    // An all-black image has no luminance to divide by and gets the fixed scale 1e13.
    EXPECT_NEAR(thumbnail_auto_exposure(gil::view(black), 0.95f), 1.0e13f, 1.0e8f);

    // A default-constructed any_image_t gets the same 1e13 as the black image.
    any_image_t empty;
    EXPECT_NEAR(thumbnail_auto_exposure(gil::view(empty), 0.95f), 1.0e13f, 1.0e8f);
}

TEST(thumbnail_auto_exposure, luminance_multiplies_by_alpha)
{
    // white at alpha 128 is a constant luminance of 128 / 255, so the scale is 1e8 / L
    any_image_t img(rgba8_image_t(10, 10));
    gil::fill_pixels(gil::view(boost::variant2::get<rgba8_index>(img)), rgba8_pixel_t(255, 255, 255, 128));
    // 1e8 × 255 / 128 is about 1.992e8, checked to within 1000.
    EXPECT_NEAR(thumbnail_auto_exposure(gil::view(img), 0.95f), 1.0e8f * 255.0f / 128.0f, 1e3f);
}

TEST(thumbnail_auto_exposure, negative_and_non_finite_values_are_clamped)
{
    // dirty has one row more than clean, made up only of NaN, +inf and -inf, and must still give
    // exactly the same scale.
    any_image_t clean(gray32f_image_t(10, 10)), dirty(gray32f_image_t(10, 11));
    auto c = gil::view(boost::variant2::get<gray32f_index>(clean));
    auto d = gil::view(boost::variant2::get<gray32f_index>(dirty));
    // Both images share the values i % 13 / 12, which run from 0 to 1 in 13 steps.
    for (int i = 0; i < 100; ++i) c(i % 10, i / 10)[0] = d(i % 10, i / 10)[0] = float(i % 13) / 12.0f;
    for (int x = 0; x < 10; ++x)
        d(x, 10)[0] = x % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : x % 3 == 1 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    EXPECT_EQ(thumbnail_auto_exposure(gil::view(dirty), 0.95f), thumbnail_auto_exposure(gil::view(clean), 0.95f));
}

// Tone-maps a one-pixel image and returns its three float channels.
template <typename P>
std::array<float, 3> tone_mapped(const P& p, float scale)
{
    // Puts p into a 1 × 1 image of its own type and maps it into a 1 × 1 rgb32f destination.
    image_of<P> img(1, 1);
    gil::view(img)(0, 0) = p;
    any_image_t src(img), dst(rgb32f_image_t(1, 1));
    thumbnail_tone_map(gil::view(src), gil::view(dst), scale);
    const rgb32f_pixel_t out = gil::view(boost::variant2::get<rgb32f_index>(dst))(0, 0);
    return {float(out[0]), float(out[1]), float(out[2])};
}

// Rounds to the nearest 8-bit level: 0.72974 × 255 + 0.5 = 186.58, which truncates to 186.
int jpeg_byte(float x) { return int(x * 255.0f + 0.5f); }

TEST(thumbnail_tone_map, exposes_clamps_and_gamma_encodes)
{
    // The encoding exponent is 0.45454544, so 0.5 becomes about 0.72974, 0.25 about 0.53252, and 0
    // stays 0.
    const auto v = tone_mapped(rgb32f_pixel_t(float32_t{0.5f}, float32_t{0.25f}, float32_t{0.0f}), 1.0f);
    EXPECT_NEAR(v[0], 0.72974f, 1e-5f);
    EXPECT_NEAR(v[1], 0.53252f, 1e-5f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(jpeg_byte(v[0]), 186);
    EXPECT_EQ(jpeg_byte(v[1]), 136);
    // With scale 4, 0.3 becomes 1.2, so all three channels clamp to 1.
    EXPECT_EQ(tone_mapped(rgb32f_pixel_t(float32_t{0.3f}, float32_t{1.5f}, float32_t{1e30f}), 4.0f), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    // the exposure multiplies before the clamp
    EXPECT_NEAR(tone_mapped(gray16_pixel_t(65535), 0.5f)[0], 0.72974f, 1e-5f);
}

TEST(thumbnail_tone_map, per_pixel_type_conversion)
{
    // Exponent bytes 0 and 1 must both give exact black whatever the mantissas hold.
    EXPECT_EQ(tone_mapped(rgbe8_pixel_t(255, 255, 255, 0), 1.0f), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(tone_mapped(rgbe8_pixel_t(255, 255, 255, 1), 1.0f), (std::array<float, 3>{0, 0, 0}));
    // rgbe: ((m / 255) * 2^(e - 128)) * scale: 128 / 255 * 2^-1 * 2 = 0.50196
    EXPECT_NEAR(tone_mapped(rgbe8_pixel_t(128, 0, 0, 127), 2.0f)[0], std::pow(128.0f / 255.0f, 0.45454544f), 1e-6f);
    // alpha is ignored: a transparent pixel keeps its colour
    EXPECT_EQ(tone_mapped(rgba8_pixel_t(255, 255, 255, 0), 1.0f), (std::array<float, 3>{1, 1, 1}));
    // A grey source spreads its one channel over all three outputs, and 0.25 encodes like the rgb
    // case above.
    const auto g = tone_mapped(test::make_pixel<gray16f_pixel_t>({0.25}), 1.0f);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
    EXPECT_NEAR(g[0], 0.53252f, 1e-5f);
    // Alpha 0 changes nothing: the red channel matches the rgb pixel with no alpha.
    EXPECT_EQ(tone_mapped(rgba32f_pixel_t(float32_t{0.5f}, float32_t{0.5f}, float32_t{0.5f}, float32_t{0.0f}), 1.0f)[0],
        tone_mapped(rgb32f_pixel_t(float32_t{0.5f}, float32_t{0.5f}, float32_t{0.5f}), 1.0f)[0]);
}

TEST(thumbnail_tone_map, negative_and_nan_channels_become_black)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(tone_mapped(rgb32f_pixel_t(float32_t{-0.5f}, float32_t{nan}, float32_t{-INFINITY}), 1.0f), (std::array<float, 3>{0, 0, 0}));
    // A NaN scale turns even valid channels black.
    EXPECT_EQ(tone_mapped(rgb32f_pixel_t(float32_t{0.5f}, float32_t{0.5f}, float32_t{0.5f}), nan), (std::array<float, 3>{0, 0, 0}));
}

TEST(thumbnail_tone_map, other_destinations_are_refused_untouched)
{
    // Fixed seeds 1 and 2 keep the random source and destinations different and repeatable.
    any_image_t src = gilext::test::random_image(rgb16_index, 4, 3, 1u);
    for (int j = 0; j < pixel_type_count; ++j) {
        if (j == rgb32f_index) continue;
        any_image_t dst = gilext::test::random_image(j, 4, 3, 2u);
        const auto before = view_bytes(gil::view(dst));
        // Every destination type except rgb32f must throw bad_cast, and the byte comparison below
        // shows the destination was not written before the throw.
        EXPECT_THROW(thumbnail_tone_map(gil::view(src), gil::view(dst), 1.0f), std::bad_cast) << pixel_type_name(j);
        EXPECT_EQ(view_bytes(gil::view(dst)), before);
    }
}

} // namespace
