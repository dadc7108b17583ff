// Image textures: mip-level choice, the bilinear fetch with wrap, texel decoding per layout,
// the multiplier, gradients, normal maps, sampling, and the 4-lane power used for decoding.

#include "ids.h"
#include "images/gamma_decode.h"
#include "textures/image_texture_base.h"

#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VORTA_NS;
using namespace texture_fixtures;
using namespace gilext;

namespace {

// Checks image textures: which mip level a footprint selects, the bilinear fetch that wraps with
// period one, and how each pixel layout decodes into a number and a colour. It also covers the
// multiplier, normal maps, gradients, surface lookups through a mapping, the sampling interface,
// and the four-lane power of 2.2 used for gamma decoding. Helpers build single-texel textures and
// check one texel across the 2D and surface lookups. Another helper reads a normal at a hit, and a
// nine-level chain is marked by gray value so that a lookup shows which level it read.
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// A 1 x 1 single-level texture with the identity mapping.
template <typename P>
plexo::iptr<i_param_t> one_texel(const P& p, const simd::float4& m = simd::float4(1.0f))
{
    return image_texture({uniform<P>(1, 1, p)}, m);
}

// Compares the 2D number and colour at (0.3, 0.6) with the expected values, absolutely up to 1 and
// relatively above. Lane 3 must equal lane 2, and the surface number and colour must match the 2D
// results exactly.
template <typename P>
void expect_decodes(const P& p, float numeric, std::array<float, 3> colour, const char* what)
{
    auto t = one_texel(p);
    ASSERT_TRUE(t) << what;
    EXPECT_NEAR(numeric_2d(*ask<i_2d_numeric_t>(t, iid_2d_numeric), 0.3f, 0.6f), numeric, 1e-5f * std::max(1.0f, numeric)) << what;
    const simd::float4 c = colour_2d(*ask<i_2d_spectrum_t>(t, iid_2d_spectrum), 0.3f, 0.6f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(c[i], colour[i], 1e-5f * std::max(1.0f, colour[i])) << what << " lane " << i;
    EXPECT_EQ(c[3], c[2]) << what;

    const surface_record_t hit = hit_at(0.3f, 0.6f);
    float surface_numeric = -1;
    ask<i_surface_numeric_t>(t, iid_surface_numeric)->evaluate_numeric({&hit, &surface_numeric, nullptr});
    EXPECT_EQ(surface_numeric, numeric_2d(*ask<i_2d_numeric_t>(t, iid_2d_numeric), 0.3f, 0.6f)) << what;
    alignas(16) float surface_colour[4];
    ask<i_surface_spectrum_t>(t, iid_surface_spectrum)->evaluate_spectrum({&hit, surface_colour, nullptr});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(surface_colour[i], c[i]) << what;
}

// Reads the normal at a hit, by default the centre of the square.
simd::float4 normal_at(const plexo::iptr<i_param_t>& t, float u = 0.5f, float v = 0.5f)
{
    const surface_record_t hit = hit_at(u, v);
    alignas(16) float n[4];
    ask<i_surface_normal_t>(t, iid_surface_normal)->evaluate_normal({&hit, n, nullptr});
    return simd::float4::load(n);
}

// A chain of 9 levels (256 x 256 down to 1 x 1) whose level i holds the gray value 10·i.
gilext::tiled_levels_t marked_chain()
{
    gilext::tiled_levels_t levels;
    for (int i = 0; i < 9; ++i)
        levels.push_back(uniform<gray8_pixel_t>(256 >> i, 256 >> i, gray8_pixel_t(std::uint8_t(10 * i))));
    return levels;
}

} // namespace

TEST(ImageTexture, FootprintChoosesTheMipLevel)
{
    auto t = ask<i_2d_numeric_t>(image_texture(marked_chain()), iid_2d_numeric);
    struct case_t {
        std::array<float, 4> footprint;
        int level;
    };
    // Level 0 is 256 texels wide, so a footprint of 1/256 stays at level 0 and 1/128 moves to
    // level 1. A footprint of 0.25 reaches level 6, where it spans one of four texels, and 1 or
    // more stops at the last level, 8.
    const case_t cases[] = {
        {{0, 0, 0, 0}, 0},
        {{0.25f, 0.25f, 0.25f, 0.25f}, 6},
        {{1, 1, 1, 1}, 8},
        {{4, 4, 4, 4}, 8},
        {{1.0f / 256, 0, 0, 1.0f / 256}, 0},
        {{1.0f / 128, 0, 0, 1.0f / 128}, 1},
        {{0.25f, 0, 1, 1}, 6},      // the smaller extent decides
        {{-0.5f, 0.1f, 0, 0.5f}, 7}, // magnitudes
    };
    for (const auto& c : cases) {
        float value = -1;
        tex2d_query_t q{{0.3f, 0.3f}, {c.footprint[0], c.footprint[1], c.footprint[2], c.footprint[3]}, &value, nullptr};
        t->lookup(q);
        // Level i holds gray 10·i, so a value of 10·i/255 shows that level i was read.
        EXPECT_FLOAT_EQ(value, 10.0f * float(c.level) / 255.0f)
            << c.footprint[0] << " " << c.footprint[1] << " " << c.footprint[2] << " " << c.footprint[3];
    }

    // Components that are not numbers take no part; an infinite footprint takes the last level.
    EXPECT_EQ(mip::level_index(9, qnan, 0.25f, 0.25f, qnan), 6);
    EXPECT_EQ(mip::level_index(9, qnan, qnan, qnan, qnan), 0);
    EXPECT_EQ(mip::level_index(9, qnan, qnan, 0.25f, 1.0f), 0);
    EXPECT_EQ(mip::level_index(9, inf, inf, inf, inf), 8);
    // A single level at footprint 1 gives index 0, and so does a count of zero levels.
    EXPECT_EQ(mip::level_index(1, 1, 1, 1, 1), 0);
    EXPECT_EQ(mip::level_index(0, 0, 0, 0, 0), 0);
}

TEST(ImageTexture, BilinearFetchWrapsWithPeriodOne)
{
    // A 4 x 2 ramp: column x holds 40·x + 100·y.
    auto t = ask<i_2d_numeric_t>(image_texture({tiled<gray8_pixel_t>(4, 2, [](int x, int y) {
        return gray8_pixel_t(std::uint8_t(40 * x + 100 * y));
    })}), iid_2d_numeric);
    // The expected values put u at texel position u·(w − 1). On 4 columns, u = 0.5 is 1.5, halfway
    // between columns 1 and 2, and 0.99999 lies just short of column 3. v works the same way on 2
    // rows.
    const float a = numeric_2d(*t, 0.25f, 0.0f);
    EXPECT_EQ(numeric_2d(*t, 1.25f, 0.0f), a);
    EXPECT_EQ(numeric_2d(*t, -0.75f, 0.0f), a);
    EXPECT_FLOAT_EQ(numeric_2d(*t, 0.0f, 0.0f), 0.0f);             // column 0 alone
    EXPECT_FLOAT_EQ(numeric_2d(*t, 0.5f, 0.0f), 60.0f / 255.0f);  // columns 1 and 2, half each
    EXPECT_FLOAT_EQ(numeric_2d(*t, 1.0f, 0.0f), 0.0f);             // like u = 0
    EXPECT_NEAR(numeric_2d(*t, 0.99999f, 0.0f), 120.0f / 255.0f, 1e-3f);  // towards the last column, not column 0
    EXPECT_FLOAT_EQ(numeric_2d(*t, 0.0f, 0.5f), 50.0f / 255.0f);  // rows 0 and 1
    EXPECT_FLOAT_EQ(numeric_2d(*t, 0.0f, -0.5f), numeric_2d(*t, 0.0f, 0.5f));
    // NaN, both infinities and 3e38 must still give finite values.
    for (float bad : {qnan, inf, -inf, 3e38f})
        EXPECT_TRUE(std::isfinite(numeric_2d(*t, bad, bad))) << bad;

    // Three texels: u = 0.5 reads the middle one alone.
    auto three = ask<i_2d_numeric_t>(image_texture({tiled<gray8_pixel_t>(3, 1, [](int x, int) {
        return gray8_pixel_t(std::uint8_t(90 * x));
    })}), iid_2d_numeric);
    // On 3 texels, u = 0.5 is position 1, the middle texel alone.
    EXPECT_FLOAT_EQ(numeric_2d(*three, 0.5f, 0.0f), 90.0f / 255.0f);
}

TEST(ImageTexture, TexelsDecodeByTheirLayout)
{
    // p55 is 128/255 raised to 2.2.
    const float p55 = std::pow(128.0f / 255.0f, 2.2f);
    // For gray integer layouts the number is the linear fraction, and the colour lanes hold that
    // fraction raised to 2.2.
    expect_decodes(gray8_pixel_t(128), 128.0f / 255, {p55, p55, p55}, "gray8");
    expect_decodes(gray16_pixel_t(32768), 32768.0f / 65535, {std::pow(32768.0f / 65535, 2.2f), std::pow(32768.0f / 65535, 2.2f), std::pow(32768.0f / 65535, 2.2f)}, "gray16");
    gray16f_pixel_t g16f;
    g16f[0] = Imath::half(3.5f);
    expect_decodes(g16f, 3.5f, {3.5f, 3.5f, 3.5f}, "gray16f");
    // Full red decodes to the colour (1, 0, 0). The number is the integer expression given here.
    expect_decodes(rgb8_pixel_t(255, 0, 0), float((4915 * 255 + 8192) >> 14) / 255, {1, 0, 0}, "rgb8");
    // Zero alpha makes the number 0, while the colour stays red.
    expect_decodes(rgba8_pixel_t(255, 0, 0, 0), 0.0f, {1, 0, 0}, "rgba8 with zero alpha");
    // rgb16 weights its number linearly by 0.30 and 0.59, but raises green 32768/65535 to 2.2 for
    // the colour, about 0.2176. rgba16 keeps green linear at 0.500008.
    expect_decodes(rgb16_pixel_t(65535, 32768, 0), 0.30f + 0.59f * 32768 / 65535, {1, 0.21764f, 0}, "rgb16");
    expect_decodes(rgba16_pixel_t(65535, 32768, 0, 65535), 0.30f + 0.59f * 32768 / 65535, {1, 0.500008f, 0}, "rgba16 reads linearly");
    rgb16f_pixel_t h;
    h[0] = Imath::half(2.0f), h[1] = Imath::half(0.5f), h[2] = Imath::half(0.0f);
    expect_decodes(h, 0.30f * 2 + 0.59f * 0.5f, {2, 0.5f, 0}, "rgb16f");
    rgba16f_pixel_t ha;
    ha[0] = Imath::half(1.0f), ha[1] = Imath::half(1.0f), ha[2] = Imath::half(1.0f), ha[3] = Imath::half(0.25f);
    // Alpha 0.25 times white gives the number 0.25, while the colour stays 1.
    expect_decodes(ha, 0.25f, {1, 1, 1}, "rgba16f premultiplies its numeric value");
    // rgbe8 scales mantissa/255 by 2 for E = 129 and by 1 for E = 128, and its number uses the
    // other weight set. E = 1 and E = 0 read as black.
    expect_decodes(rgbe8_pixel_t(255, 128, 0, 129), (0.212671f + 0.71516f * 128 / 255) * 2, {2, 2 * 128.0f / 255, 0}, "rgbe8 E=129");
    expect_decodes(rgbe8_pixel_t(255, 255, 255, 128), 0.212671f + 0.71516f + 0.072169f, {1, 1, 1}, "rgbe8 E=128");
    expect_decodes(rgbe8_pixel_t(255, 255, 255, 1), 0.0f, {0, 0, 0}, "rgbe8 E=1");
    expect_decodes(rgbe8_pixel_t(255, 255, 255, 0), 0.0f, {0, 0, 0}, "rgbe8 E=0");
    // 32-bit float pictures (float TIFF files) read linearly.
    expect_decodes(gray32f_pixel_t(7.5f), 7.5f, {7.5f, 7.5f, 7.5f}, "gray32f");
    expect_decodes(rgb32f_pixel_t(1.5f, 0.5f, 2.0f), 0.30f * 1.5f + 0.59f * 0.5f + 0.11f * 2, {1.5f, 0.5f, 2.0f}, "rgb32f");
    // Alpha 0.5 scales the number of a white texel to 0.5.
    expect_decodes(rgba32f_pixel_t(1.0f, 1.0f, 1.0f, 0.5f), 0.5f, {1, 1, 1}, "rgba32f");
}

TEST(ImageTexture, MultiplierScalesNumbersByItsFirstLaneAndColoursPerLane)
{
    // _gain_ 2 times _scale_ (0.5, 1, 1).
    const simd::float4 m(1.0f, 2.0f, 2.0f, 2.0f);
    auto t = one_texel(rgb8_pixel_t(255, 255, 255), m);
    // Numbers use lane 0 of the multiplier, so white reads 1. Colours multiply lane by lane to (1,
    // 2, 2), and the mean weights those lanes.
    EXPECT_FLOAT_EQ(numeric_2d(*ask<i_2d_numeric_t>(t, iid_2d_numeric), 0, 0), 1.0f);
    const simd::float4 c = colour_2d(*ask<i_2d_spectrum_t>(t, iid_2d_spectrum), 0, 0);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 2.0f);
    EXPECT_FLOAT_EQ(c[2], 2.0f);
    EXPECT_NEAR(ask<i_2d_spectrum_t>(t, iid_2d_spectrum)->mean(), 0.2126f + 2 * 0.7152f + 2 * 0.0722f, 1e-5f);

    // The mean reads the last level, not level 0.
    auto chain = image_texture({uniform<gray8_pixel_t>(2, 2, gray8_pixel_t(255)), uniform<gray8_pixel_t>(1, 1, gray8_pixel_t(128))});
    // The last level's 128 is decoded by the power of 2.2.
    EXPECT_NEAR(ask<i_2d_spectrum_t>(chain, iid_2d_spectrum)->mean(), std::pow(128.0f / 255, 2.2f), 1e-6f);
}

TEST(ImageTexture, NormalMapsDecodeLinearlyScaledByTheMultipliersLuminance)
{
    // Each channel c decodes as (2c − 255)/255, so (128, 128, 255) gives (1/255, 1/255, 1) before
    // normalising.
    const simd::float4 n = normal_at(one_texel(rgb8_pixel_t(128, 128, 255)));
    const float e = 1.0f / 255, len = std::sqrt(2 * e * e + 1);
    EXPECT_NEAR(n[0], e / len, 1e-6f);
    EXPECT_NEAR(n[1], e / len, 1e-6f);
    EXPECT_NEAR(n[2], 1 / len, 1e-6f);

    const simd::float4 zero(0.0f);
    // A zero multiplier scales x and y to 0, and only the sign of z survives. Blue 200 gives 2·200
    // − 255 > 0 and so +1, while blue 100 gives −1.
    const simd::float4 up = normal_at(one_texel(rgb8_pixel_t(255, 0, 200), zero));
    EXPECT_EQ(up[0], 0.0f);
    EXPECT_NEAR(up[2], 1.0f, 1e-6f);
    EXPECT_NEAR(normal_at(one_texel(rgb8_pixel_t(255, 0, 100), zero))[2], -1.0f, 1e-6f);

    // Gray 255 decodes to (1, 1, 1), which normalises to 1/√3 per lane.
    const simd::float4 g = normal_at(one_texel(gray8_pixel_t(255)));
    EXPECT_NEAR(g[0], 1 / std::sqrt(3.0f), 1e-6f);
    EXPECT_NEAR(g[2], 1 / std::sqrt(3.0f), 1e-6f);

    // A blend with no direction gives the unperturbed normal rather than NaNs.
    const simd::float4 flat = normal_at(one_texel(rgb16f_pixel_t(Imath::half(0.5f), Imath::half(0.5f), Imath::half(0.5f))));
    EXPECT_EQ(flat[2], 1.0f);
}

TEST(ImageTexture, GradientIsTheTexelStepTimesTheLevelSizeTakenBackThroughTheMapping)
{
    // An 8 x 4 ramp whose columns rise by 10.
    auto ramp = [] { return tiled<gray8_pixel_t>(8, 4, [](int x, int) { return gray8_pixel_t(std::uint8_t(10 * x)); }); };
    // The texel difference 10/255 times the level width 8 is the expected u derivative.
    const float step = 10.0f / 255 * 8;
    auto gradient = [](const plexo::iptr<i_param_t>& t, float u, float* d) {
        const float uv[2] = {u, 0.5f}, fp[4] = {0, 0, 0, 0};
        float value = 0;
        ask<i_2d_numeric_t>(t, iid_2d_numeric)->lookup_derivatives({uv, fp, &value, d, nullptr});
        return value;
    };
    float d[2];
    // Multiplier 2 at u = 0.3 gives position 0.3·7 = 2.1, so the value is 2·(10/255)·2.1 and the
    // derivative is 2·step.
    const float value = gradient(image_texture({ramp()}, simd::float4(2.0f)), 0.3f, d);
    EXPECT_NEAR(value, 2 * 10.0f / 255 * 0.3f * 7, 1e-5f);
    EXPECT_NEAR(d[0], 2 * step, 1e-4f);
    EXPECT_NEAR(d[1], 0.0f, 1e-6f);

    // The mapping's scale 2 is divided out of the gradient, leaving step/2.
    gradient(image_texture({ramp()}, simd::float4(1.0f), placement_mapping(2, 2)), 0.4f, d);
    EXPECT_NEAR(d[0], step / 2, 1e-4f);

    // A uniform picture has a zero gradient on both axes.
    gradient(image_texture({uniform<gray8_pixel_t>(8, 8, gray8_pixel_t(9))}), 0.7f, d);
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_EQ(d[1], 0.0f);
}

TEST(ImageTexture, SurfaceLookupsReadThroughTheSurfaceMapping)
{
    auto ramp = tiled<gray8_pixel_t>(8, 8, [](int x, int y) { return gray8_pixel_t(std::uint8_t(10 * x + 3 * y)); });
    auto t = image_texture({ramp}, simd::float4(1.0f), placement_mapping(4, 4));
    auto flat = ask<i_2d_numeric_t>(t, iid_2d_numeric);
    auto surface = ask<i_surface_numeric_t>(t, iid_surface_numeric);
    // The surface path maps the hit's uv through the same placement and must equal the 2D lookup
    // exactly at each u.
    for (float u : {0.1f, 0.37f, 0.8f}) {
        const surface_record_t hit = hit_at(u, 0.45f);
        float s = -1;
        surface->evaluate_numeric({&hit, &s, nullptr});
        EXPECT_EQ(s, numeric_2d(*flat, u, 0.45f)) << u;
    }
    // Scale 4: the picture repeats four times; (u + 0.25) reads like u.
    EXPECT_NEAR(numeric_2d(*flat, 0.1f, 0.45f), numeric_2d(*flat, 0.35f, 0.45f), 1e-6f);
}

TEST(ImageTexture, FactoryAndSamplingInterface)
{
    plexo::iptr<i_param_t> none;
    // An empty level list gives no texture at all.
    image_texture_t::create(none, core_image({}), simd::float4(1.0f), identity_mapping());
    EXPECT_FALSE(none);

    // A bright texel at (3, 1) of an 8 x 4 picture draws the samples.
    auto level = tiled<rgb8_pixel_t>(8, 4, [](int x, int y) {
        return x == 3 && y == 1 ? rgb8_pixel_t(255, 255, 255) : rgb8_pixel_t(2, 2, 2);
    });
    auto t = image_texture({level});
    auto sampler = ask<i_2d_samplable_t>(t, iid_2d_samplable);
    ASSERT_TRUE(sampler);
    // Numbers (0.5, 0.5) must land in the cell of texel (3, 1).
    const float numbers[2] = {0.5f, 0.5f};
    float uv[2] = {-1, -1};
    sampler->sample({numbers, uv, nullptr});
    EXPECT_GE(uv[0], 3.0f / 8);
    EXPECT_LT(uv[0], 4.0f / 8);
    EXPECT_GE(uv[1], 1.0f / 4);
    EXPECT_LT(uv[1], 2.0f / 4);
    float at_sample = 0, clamped = 0, edge = 0;
    sampler->pdf({uv, &at_sample, nullptr});
    // The density at the sample must exceed 20, far above the uniform value of 1.
    EXPECT_GT(at_sample, 20.0f);
    // v = −0.5 lies below the square, and v = 0 lies on its bottom edge.
    const float below[2] = {0.1f, -0.5f}, bottom[2] = {0.1f, 0.0f};
    sampler->pdf({below, &clamped, nullptr});
    sampler->pdf({bottom, &edge, nullptr});
    EXPECT_EQ(clamped, edge);  // densities clamp where lookups wrap

    // A picture without pixels has no distribution: the sampler gives density 0 everywhere.
    auto empty = image_texture({uniform<gray8_pixel_t>(0, 0, gray8_pixel_t(0))});
    auto empty_sampler = ask<i_2d_samplable_t>(empty, iid_2d_samplable);
    ASSERT_TRUE(empty_sampler);
    float density = -1;
    // Sampling a picture without pixels is still allowed. The pdf is 0, and the numeric lookup
    // with footprint 1 reads 0.
    empty_sampler->sample({numbers, uv, nullptr});
    empty_sampler->pdf({uv, &density, nullptr});
    EXPECT_EQ(density, 0.0f);
    EXPECT_EQ(numeric_2d(*ask<i_2d_numeric_t>(empty, iid_2d_numeric), 0.5f, 0.5f, 1.0f), 0.0f);

    // Image textures offer 2D sampling but not latitude-longitude sampling.
    EXPECT_FALSE(ask<i_latlong_samplable_t>(t, iid_latlong_samplable));
    EXPECT_TRUE(ask<i_param_t>(t, iid_param));
}

TEST(GammaDecode, FourLanePowerAgreesWithTheScalarPowerForEveryIntegerTexel)
{
    double worst = 0;  // in units of the float epsilon relative to the exact value
    auto check = [&](float x) {
        // The reference uses double pow with the float exponent 2.2f widened, so both sides use
        // the same exponent.
        const double want = std::pow(double(x), double(2.2f));
        // Zero references are skipped, which keeps the relative error from dividing by zero.
        if (want > 0)
            worst = std::max(worst, std::fabs(pow22(simd::float4(x))[0] - want) / want / std::numeric_limits<float>::epsilon());
    };
    // Every 8-bit code is checked and then every 16-bit code, 65792 inputs in all.
    for (int c = 0; c <= 255; ++c)
        check(float(c) / 255.0f);
    for (int c = 0; c <= 65535; ++c)
        check(float(c) / 65535.0f);
    EXPECT_LT(worst, 3.0);
    EXPECT_EQ(pow22(simd::float4(0.0f))[0], 0.0f);
    // A subnormal input must give exactly 0.
    EXPECT_EQ(pow22(simd::float4(1e-39f))[0], 0.0f);
    EXPECT_NEAR(pow22(simd::float4(1.0f))[0], 1.0f, 1e-7f);
}
