// UVW mapping, checker, colour and float textures.

#include "ids.h"
#include "textures/checker_2d.h"
#include "textures/color.h"
#include "textures/float_texture.h"

#include "texture_fixtures.h"

#include <gtest/gtest.h>

using namespace VORTA_NS;
using namespace texture_fixtures;

namespace {

// Checks the uvw placement mapping, the checker texture and the constant colour and float textures
// through small factory helpers and the shared fixtures. Placement cases give scale, rotation and
// translation together with the expected mapped points. The derivative cases show that translation
// is dropped and that gradients go through the inverse. Checker cases pick an operand by the
// parity of the unit square holding the point. The constant textures answer every lookup slot from
// fixed values, and this helper builds a colour texture from four lanes.
plexo::iptr<i_param_t> colour(float r, float g, float b, float a)
{
    plexo::iptr<i_param_t> t;
    color_t::create(t, simd::float4(r, g, b, a));
    return t;
}

// Wraps one value in a float texture, the numeric counterpart of colour.
plexo::iptr<i_param_t> constant(float v)
{
    plexo::iptr<i_param_t> t;
    VORTA_NS::float_t::create(t, v);
    return t;
}

// The mapping defaults to the identity; one test passes nullptr here on purpose.
plexo::iptr<i_param_t> checker(plexo::iptr<plexo::i_unknown_t> a, plexo::iptr<plexo::i_unknown_t> b,
    plexo::iptr<plexo::i_unknown_t> mapping = identity_mapping())
{
    plexo::iptr<i_param_t> t;
    checker_2d_t::create(t, a, b, mapping);
    return t;
}

// Maps in place: the same p, d1 and d2 serve as inputs and outputs, and only the mapped position
// is returned. w defaults to 0.
simd::float4 mapped(const plexo::iptr<plexo::i_unknown_t>& mapping, float u, float v, float w = 0)
{
    auto m = plexo::iptr<i_uvw_mapping_t>::query(mapping, iid_uvw_mapping);
    simd::float4 p(u, v, w, 0), d1, d2;
    m->map({&p, &d1, &d2, &p, &d1, &d2, nullptr});
    return p;
}

} // namespace

TEST(UvwMapping, PlacementActsAboutTheCentreOfTheUnitSquare)
{
    // Each case lists scale, rotation in degrees, translation, the input uv and the expected
    // mapped uv.
    struct case_t {
        float sx, sy, rotation, tx, ty;
        float u, v;
        float mu, mv;
    };
    // Scaling acts about (0.5, 0.5), so with scale 2, u = 0.2 maps to 0.5 + 2·(0.2 − 0.5) = −0.1
    // and u = 0.3 maps to 0.1. A rotation by 90 takes (1, 0.5) to (0.5, 1). The translation (0.25,
    // −1) then moves (0.5, 0.5) to (0.75, −0.5).
    const case_t cases[] = {
        {1, 1, 0, 0, 0, 0.3f, 0.7f, 0.3f, 0.7f},
        {2, 2, 0, 0, 0, 0.2f, 0.5f, -0.1f, 0.5f},
        {2, 2, 0, 0, 0, 0.3f, 0.5f, 0.1f, 0.5f},
        {1, 1, 90, 0, 0, 1.0f, 0.5f, 0.5f, 1.0f},
        {1, 1, 0, 0.25f, -1, 0.5f, 0.5f, 0.75f, -0.5f},
    };
    for (const auto& c : cases) {
        const simd::float4 p = mapped(placement_mapping(c.sx, c.sy, c.rotation, c.tx, c.ty), c.u, c.v);
        EXPECT_NEAR(p[0], c.mu, 1e-6f) << c.sx << " " << c.rotation << " " << c.u;
        EXPECT_NEAR(p[1], c.mv, 1e-6f) << c.sx << " " << c.rotation << " " << c.v;
    }
}

TEST(UvwMapping, DerivativesSkipTheTranslationAndGradientsUseTheInverse)
{
    // Scale 2 with translation (5, 5): the position gets the shift, but the derivatives do not.
    auto mapping = placement_mapping(2, 2, 0, 5, 5);
    auto m = plexo::iptr<i_uvw_mapping_t>::query(mapping, iid_uvw_mapping);
    const simd::float4 p(0, 0, 0, 0), d1(1, 0, 0, 0), d2(0, 0.5f, 0, 0);
    simd::float4 op, o1, o2;
    m->map({&p, &d1, &d2, &op, &o1, &o2, nullptr});
    // The derivatives double, so d1's 1 becomes 2 and d2's 0.5 becomes 1.
    EXPECT_FLOAT_EQ(o1[0], 2.0f);
    EXPECT_FLOAT_EQ(o2[1], 1.0f);
    simd::float4 g(4, 6, 0, 0);
    // Input and output are the same vector. The inverse scale halves (4, 6) to (2, 3).
    m->map_gradient({&g, &g, nullptr});
    EXPECT_FLOAT_EQ(g[0], 2.0f);
    EXPECT_FLOAT_EQ(g[1], 3.0f);

    // The hit's coordinates and derivatives take the same road.
    auto s = plexo::iptr<i_surface_uvw_mapping_t>::query(mapping, iid_surface_uvw_mapping);
    // The hit at (0.2, 0.5) maps to −0.1 + 5. Its derivatives of 0.125 double to 0.25 on both
    // screen axes.
    const surface_record_t hit = hit_at(0.2f, 0.5f, 0.125f);
    simd::float4 sp, sx, sy;
    s->map({&hit, &sp, &sx, &sy, nullptr});
    EXPECT_NEAR(sp[0], -0.1f + 5, 1e-6f);
    EXPECT_FLOAT_EQ(sx[0], 0.25f);
    EXPECT_FLOAT_EQ(sy[1], 0.25f);

    // The uv set index is kept, not used; a scale of 0 gives no gradient instead of NaNs.
    plexo::iptr<i_param_t> three;
    // uv set index 3 against the 0 used by placement_mapping yields the same mapped u.
    uvw_mapping_t::create(three, uv_placement(2, 2, 0, 0, 0), 3);
    EXPECT_EQ(mapped(three, 0.2f, 0.5f)[0], mapped(placement_mapping(2, 2), 0.2f, 0.5f)[0]);
    // Scale 0 in u makes the transform singular, and the gradient's u lane must come out as
    // exactly 0.
    auto flat = plexo::iptr<i_uvw_mapping_t>::query(placement_mapping(0, 1), iid_uvw_mapping);
    simd::float4 gz(1, 1, 0, 0);
    flat->map_gradient({&gz, &gz, nullptr});
    EXPECT_EQ(gz[0], 0.0f);
}

TEST(Checker, ParityOfTheSquareChoosesTheOperand)
{
    auto t = checker(constant(10), constant(20));
    auto numeric = ask<i_2d_numeric_t>(t, iid_2d_numeric);
    auto surface = ask<i_surface_numeric_t>(t, iid_surface_numeric);
    struct case_t {
        float u, v, expected;
    };
    // Even squares, where floor(u) + floor(v) is even, give the first operand (10) and odd squares
    // give the second (20). For example, (−0.5, 0.5) has floors (−1, 0), which is odd, and (0.999,
    // 1.0) has floors (0, 1), which is also odd.
    const case_t cases[] = {
        {0.5f, 0.5f, 10}, {1.5f, 0.5f, 20}, {-0.5f, 0.5f, 20}, {-0.5f, -0.5f, 10}, {1.5f, 1.5f, 10}, {0.0f, 0.0f, 10},
        {0.999f, 1.0f, 20},
    };
    // The 2D lookup and the surface evaluation must agree with each other in every case.
    for (const auto& c : cases) {
        EXPECT_EQ(numeric_2d(*numeric, c.u, c.v), c.expected) << c.u << "," << c.v;
        const surface_record_t hit = hit_at(c.u, c.v);
        float s = -1;
        surface->evaluate_numeric({&hit, &s, nullptr});
        EXPECT_EQ(s, c.expected) << c.u << "," << c.v;
    }
    // With scale (2, 2) the mapped point (-0.1, 0.5) lies in an odd square, (0.1, 0.5) in an even one.
    auto scaled = ask<i_2d_numeric_t>(checker(constant(10), constant(20), placement_mapping(2, 2)), iid_2d_numeric);
    EXPECT_EQ(numeric_2d(*scaled, 0.2f, 0.5f), 20.0f);
    EXPECT_EQ(numeric_2d(*scaled, 0.3f, 0.5f), 10.0f);
    // odd_square reports false for 3e10 and for NaN, so those points take the first operand.
    EXPECT_FALSE(checker_2d_t::odd_square(3e10f, 0.5f));
    EXPECT_FALSE(checker_2d_t::odd_square(std::numeric_limits<float>::quiet_NaN(), 0.5f));
}

TEST(Checker, OperandsGetTheUnmappedQueryAndApplyTheirOwnMapping)
{
    // An image operand with scale (4, 4) repeats its ramp four times inside each square.
    auto ramp = tiled<gilext::gray8_pixel_t>(8, 1, [](int x, int) { return gilext::gray8_pixel_t(std::uint8_t(20 * x)); });
    auto image = image_texture({ramp}, simd::float4(1.0f), placement_mapping(4, 4));
    auto t = ask<i_2d_numeric_t>(checker(image, constant(0)), iid_2d_numeric);
    auto direct = ask<i_2d_numeric_t>(image, iid_2d_numeric);
    // (0.1, 0.5) lies in square (0, 0), which is even. The checker therefore hands the image the
    // unmapped query, and the image's own scale of 4 does the repeating.
    EXPECT_EQ(numeric_2d(*t, 0.1f, 0.5f), numeric_2d(*direct, 0.1f, 0.5f));
    // u = 0.1 and u = 0.35 are a quarter apart, which is one repeat of the ramp, so they read
    // alike.
    EXPECT_NEAR(numeric_2d(*t, 0.1f, 0.5f), numeric_2d(*t, 0.35f, 0.5f), 1e-6f);

    float d[2] = {-1, -1}, value = -1;
    const float uv[2] = {0.1f, 0.5f}, fp[4] = {0, 0, 0, 0};
    // The derivatives also pass through unchanged from the chosen operand.
    t->lookup_derivatives({uv, fp, &value, d, nullptr});
    float dd[2], dvalue;
    direct->lookup_derivatives({uv, fp, &dvalue, dd, nullptr});
    EXPECT_EQ(value, dvalue);
    EXPECT_EQ(d[0], dd[0]);
}

TEST(Checker, MeanLuminanceAndMissingInterfacesReadAsZero)
{
    // Black and white operands give a mean of half the white mean, which is the sum of the three
    // weights listed.
    EXPECT_NEAR(ask<i_2d_spectrum_t>(checker(colour(0, 0, 0, 0), colour(1, 1, 1, 1)), iid_2d_spectrum)->mean(),
        0.5f * (0.71516f + 0.212671f + 0.072169f), 1e-6f);

    // A mapping as operand answers no texture interface: the lookups give 0, never a crash.
    auto t = checker(identity_mapping(), identity_mapping(), nullptr);
    EXPECT_EQ(numeric_2d(*ask<i_2d_numeric_t>(t, iid_2d_numeric), 0.5f, 0.5f), 0.0f);
    EXPECT_EQ(colour_2d(*ask<i_2d_spectrum_t>(t, iid_2d_spectrum), 0.5f, 0.5f)[0], 0.0f);
    EXPECT_EQ(ask<i_2d_spectrum_t>(t, iid_2d_spectrum)->mean(), 0.0f);
    const surface_record_t hit = hit_at(1.5f, 0.5f);
    alignas(16) float n[4];
    // From an operand with no normal interface the checker writes z = 1 at (1.5, 0.5), an odd
    // square.
    ask<i_surface_normal_t>(t, iid_surface_normal)->evaluate_normal({&hit, n, nullptr});
    EXPECT_EQ(n[2], 1.0f);
}

TEST(ConstantTextures, EverySlotAnswersItsTableEntry)
{
    // Pure red read at (9, 9) shows the colour ignores position. The 2D number and the mean both
    // equal the weight 0.212671.
    auto c = colour(1, 0, 0, 1);
    EXPECT_FLOAT_EQ(numeric_2d(*ask<i_2d_numeric_t>(c, iid_2d_numeric), 9, 9), 0.212671f);
    EXPECT_FLOAT_EQ(ask<i_2d_spectrum_t>(c, iid_2d_spectrum)->mean(), 0.212671f);
    const surface_record_t hit = hit_at(0, 0);
    float s = -1;
    ask<i_surface_numeric_t>(c, iid_surface_numeric)->evaluate_numeric({&hit, &s, nullptr});
    // The surface numeric path returns the four-digit weight 0.2126 instead.
    EXPECT_FLOAT_EQ(s, 0.2126f);
    alignas(16) float out[4];
    // The normal lookup returns the colour lanes, alpha included, without rescaling them.
    ask<i_surface_normal_t>(colour(0.2f, 0.4f, 0.6f, 0.8f), iid_surface_normal)->evaluate_normal({&hit, out, nullptr});
    EXPECT_EQ(out[3], 0.8f);  // as it is, not normalised
    EXPECT_EQ(colour_2d(*ask<i_2d_spectrum_t>(colour(0.2f, 0.4f, 0.6f, 0.8f), iid_2d_spectrum), 0, 0)[3], 0.8f);

    // A float texture fills all four lanes with its value and reports zero derivatives.
    auto f = constant(0.75f);
    EXPECT_EQ(numeric_2d(*ask<i_2d_numeric_t>(f, iid_2d_numeric), 3, 4), 0.75f);
    EXPECT_EQ(ask<i_2d_spectrum_t>(f, iid_2d_spectrum)->mean(), 0.75f);
    ask<i_surface_spectrum_t>(f, iid_surface_spectrum)->evaluate_spectrum({&hit, out, nullptr});
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[3], 0.75f);
    float d[2] = {-1, -1}, value = -1;
    const float uv[2] = {0, 0}, fp[4] = {0, 0, 0, 0};
    ask<i_2d_numeric_t>(f, iid_2d_numeric)->lookup_derivatives({uv, fp, &value, d, nullptr});
    EXPECT_EQ(value, 0.75f);
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_EQ(d[1], 0.0f);
}
