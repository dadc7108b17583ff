// Environment textures: layouts, the filtered colour lookup, mean luminance, and the
// latitude-longitude sampling with its density.

#include "ids.h"
#include "textures/env_texture.h"

#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace VORTA_NS;
using namespace texture_fixtures;
using namespace gilext;

namespace {

// Builds environment textures from one or more tiled levels and checks which pixel layouts yield a
// texture. It also checks the wrapped colour lookup with its per-lane multiplier and the mean
// luminance. The latitude-longitude sampler is tested for its Monte Carlo integral over the
// sphere, its pull towards a bright pixel, and its fallbacks for black and empty pictures. This
// helper fills a half-float pixel lane by lane.
rgb16f_pixel_t rgb16f(float r, float g, float b)
{
    rgb16f_pixel_t p;
    p[0] = Imath::half(r), p[1] = Imath::half(g), p[2] = Imath::half(b);
    return p;
}

// The levels go to core_image unchanged, and the multiplier defaults to 1 in every lane.
plexo::iptr<i_param_t> env(const gilext::tiled_levels_t& levels, const simd::float4& m = simd::float4(1.0f))
{
    plexo::iptr<i_param_t> t;
    env_texture_t::create(t, core_image(levels), m);
    return t;
}

} // namespace

TEST(EnvTexture, ColourAndFloatLayoutsHaveATextureIntegerGrayLayoutsNone)
{
    EXPECT_TRUE(env({uniform<rgb8_pixel_t>(2, 2, rgb8_pixel_t(1, 2, 3))}));
    EXPECT_TRUE(env({uniform<rgbe8_pixel_t>(2, 2, rgbe8_pixel_t(1, 2, 3, 128))}));
    EXPECT_TRUE(env({uniform<rgba16f_pixel_t>(2, 2, rgba16f_pixel_t())}));
    EXPECT_FALSE(env({uniform<gray8_pixel_t>(2, 2, gray8_pixel_t(1))}));
    EXPECT_FALSE(env({uniform<gray16_pixel_t>(2, 2, gray16_pixel_t(1))}));
    // An empty level list gives no texture.
    EXPECT_FALSE(env({}));

    // 32-bit float pictures read linearly instead of giving no texture.
    auto f = env({uniform<rgb32f_pixel_t>(2, 2, rgb32f_pixel_t(4.0f, 5.0f, 6.0f))});
    ASSERT_TRUE(f);
    // The values 4 and 6 come back unchanged from a uniform picture, so no decoding curve is
    // applied.
    const simd::float4 c = colour_2d(*ask<i_2d_spectrum_t>(f, iid_2d_spectrum), 0.3f, 0.3f);
    EXPECT_FLOAT_EQ(c[0], 4.0f);
    EXPECT_FLOAT_EQ(c[2], 6.0f);
    EXPECT_TRUE(env({uniform<gray32f_pixel_t>(2, 2, gray32f_pixel_t(1.0f))}));

    // An environment answers colour lookups and sampling but neither numeric nor surface
    // interfaces, and it is still a param.
    EXPECT_FALSE(ask<i_2d_numeric_t>(f, iid_2d_numeric));
    EXPECT_FALSE(ask<i_surface_spectrum_t>(f, iid_surface_spectrum));
    EXPECT_TRUE(ask<i_param_t>(f, iid_param));
}

TEST(EnvTexture, LookupBlendsTexelsWithWrapAndAppliesTheMultiplier)
{
    // 2 x 2: column 0 red 0, column 1 red 1; row 1 adds 2 to green.
    auto t = ask<i_2d_spectrum_t>(env({tiled<rgb16f_pixel_t>(2, 2, [](int x, int y) {
        return rgb16f(float(x), float(2 * y), 1.0f);
    })}, simd::float4(1.0f, 1.0f, 3.0f, 0.0f)), iid_2d_spectrum);
    // u = 0.5 reads the two columns half each. u just under 1 tends to column 1, u = 1 reads
    // column 0 again as u = 0 does, and −0.25 reads like 0.75.
    EXPECT_FLOAT_EQ(colour_2d(*t, 0.5f, 0.0f)[0], 0.5f);
    EXPECT_NEAR(colour_2d(*t, 0.99999f, 0.0f)[0], 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(colour_2d(*t, 1.0f, 0.0f)[0], 0.0f);
    EXPECT_FLOAT_EQ(colour_2d(*t, -0.25f, 0.0f)[0], colour_2d(*t, 0.75f, 0.0f)[0]);
    // v = 0.5 reads the two rows half each, so green 0 and 2 give 1.
    EXPECT_FLOAT_EQ(colour_2d(*t, 0.0f, 0.5f)[1], 1.0f);
    // The multiplier's third lane turns blue 1 into 3. Lane 3 repeats lane 2 instead of taking the
    // multiplier's 0.
    const simd::float4 c = colour_2d(*t, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c[2], 3.0f);
    EXPECT_FLOAT_EQ(c[3], 3.0f);

    // An rgbe8 texel with exponent 129 reads as mantissa/255 times 2 in each lane.
    auto e = ask<i_2d_spectrum_t>(env({uniform<rgbe8_pixel_t>(1, 1, rgbe8_pixel_t(128, 64, 32, 129))}), iid_2d_spectrum);
    const simd::float4 d = colour_2d(*e, 0.7f, 0.2f);
    EXPECT_FLOAT_EQ(d[0], 128.0f / 255 * 2);
    EXPECT_FLOAT_EQ(d[1], 64.0f / 255 * 2);
    EXPECT_FLOAT_EQ(d[2], 32.0f / 255 * 2);
    // The mean is the texel's weighted luminance times the multiplier's luminance, which for (1,
    // 1, 1) is the sum of the second weight set.
    EXPECT_NEAR(e->mean(), (0.212671f * 128 + 0.71516f * 64 + 0.072169f * 32) / 255 * 2 * (0.2126f + 0.7152f + 0.0722f), 1e-6f);
}

TEST(EnvTexture, ConstantEnvironmentIntegratesToFourPi)
{
    // Two uniform white levels, 64 x 32 and 1 x 1.
    auto t = env({uniform<rgb16f_pixel_t>(64, 32, rgb16f(1, 1, 1)), uniform<rgb16f_pixel_t>(1, 1, rgb16f(1, 1, 1))});
    auto sampler = ask<i_latlong_samplable_t>(t, iid_latlong_samplable);
    auto radiance = ask<i_2d_spectrum_t>(t, iid_2d_spectrum);
    ASSERT_TRUE(sampler);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> uniform01(0.0f, 1.0f);
    const int n = 100000;
    double sum = 0;
    int discarded = 0;
    for (int i = 0; i < n; ++i) {
        const float numbers[2] = {uniform01(rng), uniform01(rng)};
        float out[3];
        // The sampler writes u, v and the uv density into out and also returns that density.
        const float p_uv = sampler->sample({numbers, out, nullptr});
        EXPECT_EQ(p_uv, out[2]);
        // θ = π(1 − v), so v = 1 is one pole and v = 0 the other.
        const float sin_theta = std::sin(std::numbers::pi_v<float> * (1.0f - out[1]));
        // A zero density or zero sin θ would divide by zero, so such samples are counted rather
        // than used, and none may occur.
        if (!(p_uv > 0) || !(sin_theta > 0)) {
            ++discarded;
            continue;
        }
        // Converts the density from uv to solid angle with dω = 2π·π·sin θ du dv. Radiance 1 over
        // the whole sphere then integrates to 4π ≈ 12.566.
        const double p_omega = p_uv / (2 * std::numbers::pi * std::numbers::pi * sin_theta);
        sum += colour_2d(*radiance, out[0], out[1])[0] / p_omega;
    }
    EXPECT_EQ(discarded, 0);
    // A tolerance of 0.5 percent for 100000 samples from a generator seeded with 11.
    EXPECT_NEAR(sum / n, 4 * std::numbers::pi, 4 * std::numbers::pi * 0.005);
}

TEST(EnvTexture, SamplesGatherInABrightPixelAndTheirMeanLiesInItsCell)
{
    // 16 x 8, black except pixel (11, 2).
    auto t = env({tiled<rgb16f_pixel_t>(16, 8, [](int x, int y) {
        return x == 11 && y == 2 ? rgb16f(1000, 1000, 1000) : rgb16f(0, 0, 0);
    })});
    auto sampler = ask<i_latlong_samplable_t>(t, iid_latlong_samplable);
    float mean[2] = {-1, -1};
    // mean_sample_uv fills the array and returns the same pointer.
    EXPECT_EQ(sampler->mean_sample_uv(mean), mean);
    EXPECT_GT(mean[0], 11.0f / 16);
    EXPECT_LT(mean[0], 12.0f / 16);
    EXPECT_GT(mean[1], 2.0f / 8);
    EXPECT_LT(mean[1], 3.0f / 8);

    float inside = 0, outside = 0;
    // in_uv is the centre of pixel (11, 2), and out_uv lies in black pixels.
    const float in_uv[2] = {11.5f / 16, 2.5f / 8}, out_uv[2] = {0.1f, 0.9f};
    sampler->pdf({in_uv, &inside, nullptr});
    sampler->pdf({out_uv, &outside, nullptr});
    // Almost all the mass sits in 1/128 of the square, so the density there exceeds 100, while
    // black pixels get nearly none.
    EXPECT_GT(inside, 100.0f);
    EXPECT_LT(outside, 1e-3f);

    // Asking again hands out the same, already built distribution.
    auto again = ask<i_latlong_samplable_t>(t, iid_latlong_samplable);
    float mean2[2];
    again->mean_sample_uv(mean2);
    EXPECT_EQ(mean2[0], mean[0]);
    EXPECT_EQ(mean2[1], mean[1]);
}

TEST(EnvTexture, BlackPictureSamplesUniformlyAndAPictureWithoutPixelsGivesDensityZero)
{
    auto black = ask<i_latlong_samplable_t>(env({uniform<rgb8_pixel_t>(8, 4, rgb8_pixel_t(0, 0, 0))}), iid_latlong_samplable);
    const float numbers[2] = {0.3f, 0.8f};
    float out[3];
    // An all-black picture samples uniformly: the density is 1 and the sample equals the input
    // numbers.
    EXPECT_NEAR(black->sample({numbers, out, nullptr}), 1.0f, 1e-5f);
    EXPECT_NEAR(out[0], 0.3f, 1e-5f);
    EXPECT_NEAR(out[1], 0.8f, 1e-5f);
    float mean[2];
    black->mean_sample_uv(mean);
    // Uniform samples average to the centre of the square.
    EXPECT_NEAR(mean[0], 0.5f, 0.01f);
    EXPECT_NEAR(mean[1], 0.5f, 0.01f);

    // A 0 x 0 level still yields a texture and a sampler. Sample and pdf then give density 0, and
    // the colour lookup reads 0.
    auto empty = env({uniform<rgb8_pixel_t>(0, 0, rgb8_pixel_t(0, 0, 0))});
    ASSERT_TRUE(empty);
    auto sampler = ask<i_latlong_samplable_t>(empty, iid_latlong_samplable);
    ASSERT_TRUE(sampler);
    EXPECT_EQ(sampler->sample({numbers, out, nullptr}), 0.0f);
    float density = -1;
    sampler->pdf({numbers, &density, nullptr});
    EXPECT_EQ(density, 0.0f);
    EXPECT_EQ(colour_2d(*ask<i_2d_spectrum_t>(empty, iid_2d_spectrum), 0.5f, 0.5f)[0], 0.0f);
}
