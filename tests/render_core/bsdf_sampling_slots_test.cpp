// The sampling slots' rules: the lobe pick, the guards and side tests, masks, delta lobes,
// the reverse outputs, the frame copy, and the evaluation density they must agree with.
#include "bsdf_sampling_support.h"

#include <gtest/gtest.h>

using namespace bsdf_sampling_test;

namespace {

// The geometric normal every BSDF here is placed with. The side tests below compare wi.z against
// it.
const float4 up = float4(0, 0, 1, 0);
// In the numbering the comments use, these are slots 2, 3, 4 and 5 in order: the two
// radiance-transport slots, then the two adjoint slots.
constexpr slot all_slots[] = {slot::with_reverse, slot::radiance, slot::adjoint_with_reverse, slot::adjoint};

// The same ratio fills every channel and the scalar, so all channels get the same Fresnel term.
fresnel_t fresnel(float eta) { return {rgb_spec(eta), eta}; }
// The shared lobes. Every dielectric term among them uses the index ratio 1/1.5.
const lobe_D diffuse{rgb_spec(0.6f, 0.5f, 0.4f, 0.0f), 0.5f};
const lobe_G glossy{rgb_spec(1.0f), fresnel(1 / 1.5f), {0.3f, 0.2f}};
const lobe_S mirror{rgb_spec(0.8f, 0.9f, 1.0f, 0.0f), fresnel(1 / 1.5f)};
const lobe_M rough_glass{rgb_spec(0.9f), fresnel(1 / 1.5f), {0.3f}};
const lobe_P straight{rgb_spec(0.5f, 0.7f, 0.9f, 0.0f)};

// Lobe i covers the interval from the sum of the earlier selections to that sum plus its own, and
// x = u_lobe·total. With weights {1, 2, 1} and total 4, u_lobe 0.25 gives x = 1, the start of lobe
// 1's [1, 3). A u_lobe of 0.99 gives 3.96, inside lobe 2's [3, 4).
TEST(bsdf_sampling_slots, pick_takes_the_lobe_whose_interval_holds_x)
{
    using folds = lobe_folds<rgb_spec, lobe_D, lobe_G, lobe_M>;
    struct row {
        float w[3];
        bool valid[3];
        float total, u_lobe;
        int expect;
        const char* why;
    };
    // With total 3 and u_lobe 1, x = 3 is the end of lobe 1's [1, 3), because lobe 2 has no width.
    const row rows[] = {
        {{1, 2, 1}, {true, true, true}, 4, 0.0f, 0, "u_lobe 0 takes the first lobe"},
        {{1, 2, 1}, {true, true, true}, 4, 0.25f, 1, "x on a boundary takes the later lobe"},
        {{1, 2, 1}, {true, true, true}, 4, 0.99f, 2, "the last interval"},
        {{1, 2, 1}, {true, true, false}, 4, 0.9f, -1, "an invalid lobe's interval gives no pick"},
        {{1, 2, 1}, {true, false, true}, 4, 0.5f, -1, "no fallback to an earlier lobe"},
        {{0, 2, 1}, {true, true, true}, 3, 0.0f, 1, "a lobe of weight 0 is never taken"},
        {{0, 2, 1}, {true, false, true}, 3, 0.3f, -1, "nor replaces a failed later one"},
        {{1, 2, 0}, {true, true, true}, 3, 1.0f, 1, "x at W rounds to the last lobe with weight"},
        {{0, 0, 0}, {true, true, true}, 0, 0.5f, -1, "nothing has weight"},
    };
    for (const row& r : rows) {
        // Value-initialised, so any candidate fields the rows don't set start at zero.
        folds::candidates_t c{};
        for (int i = 0; i < 3; ++i) {
            c[i].selection = r.w[i];
            c[i].valid = r.valid[i];
        }
        // -1 is the no-pick answer. The pick never falls back to a neighbour of a failed or
        // weightless lobe.
        EXPECT_EQ(folds::pick(c, r.total, r.u_lobe), r.expect) << r.why;
    }
}

TEST(bsdf_sampling_slots, guards_on_grazing_directions)
{
    sys::sample_pool pool;
    const auto* dg = place_bsdf<composite_type<lobe_D, lobe_G>>(pool, up, identity_frame(), std::tuple{diffuse, glossy});
    const auto* l = place_bsdf<single_type<lobe_lambert>>(pool, up, identity_frame(), lobe_lambert{rgb_spec(0.5f)});
    test_sampler sampler;
    // This wo has z = 1e-6. Slots 3, 4 and 5 must refuse it for both the composite and the single
    // Lambertian, whatever the draw.
    const float4 grazing = float4(1.0f, 0.0f, 1e-6f, 0.0f);
    for (const i_bsdf* b : {static_cast<const i_bsdf*>(dg), static_cast<const i_bsdf*>(l)}) {
        for (const slot s : {slot::radiance, slot::adjoint_with_reverse, slot::adjoint})
            EXPECT_FALSE(run(*b, s, grazing, {0.3f, 0.4f}, 0.2f, 0x7f, &sampler).valid) << slot_name(s);
    }
    // Slot 2 guards wi instead: a diffuse draw at u1 = 0 lies in the tangent plane.
    EXPECT_FALSE(run(*l, slot::with_reverse, dir(0, 0.3f, 1), {0.3f, 0.0f}, 0.2f, 0x7f, &sampler).valid);
    // The same wo with u1 = 0.5 draws off the plane and passes, so the refusal above comes from wi
    // alone.
    EXPECT_TRUE(run(*l, slot::with_reverse, dir(0, 0.3f, 1), {0.3f, 0.5f}, 0.2f, 0x7f, &sampler).valid);
}

// A diffuse direction drawn exactly in the shading plane has no finite importance weight.
TEST(bsdf_sampling_slots, adjoint_draw_in_the_shading_plane_is_invalid)
{
    sys::sample_pool pool;
    // the shading normal tilted so the plane direction still leaves above the geometric surface
    const float4 n = dir(0.3f, 0.0f, 1.0f);
    // Gram–Schmidt: the x axis with its component along n removed gives the tangent s, and t = n ×
    // s completes the frame.
    const float4 s = simd::normalize3(float4(1, 0, 0, 0) - n * n.x());
    const bsdf_frame_t f{s, simd::cross3(n, s), n, float4(0.0f), float4(0.0f)};
    const auto* l = place_bsdf<single_type<lobe_lambert>>(pool, up, f, lobe_lambert{rgb_spec(0.5f)});
    const auto* dg = place_bsdf<composite_type<lobe_D, lobe_G>>(pool, up, f, std::tuple{diffuse, glossy});
    for (const slot sl : {slot::adjoint_with_reverse, slot::adjoint}) {
        // u = (0.5, 0) gives the cosine-weighted draw zero height about n, so its importance
        // weight would divide by |cos wi| = 0.
        const sample_out a = run(*l, sl, dir(0.2f, 0.1f, 1.0f), {0.5f, 0.0f}, 0.0f, 0x7f, nullptr);
        EXPECT_FALSE(a.valid) << slot_name(sl);
        // Mask 0x09 keeps only the composite's diffuse lobe, so the composite reaches the same
        // in-plane draw.
        const sample_out b = run(*dg, sl, dir(0.2f, 0.1f, 1.0f), {0.5f, 0.0f}, 0.0f, 0x09, nullptr);
        EXPECT_FALSE(b.valid) << slot_name(sl);
    }
}

TEST(bsdf_sampling_slots, mask_without_the_types_lobes_is_invalid)
{
    sys::sample_pool pool;
    const auto* dg = place_bsdf<composite_type<lobe_D, lobe_G>>(pool, up, identity_frame(), std::tuple{diffuse, glossy});
    test_sampler sampler;
    for (const slot s : all_slots) {
        // Every slot must answer invalid with weight and pdf zeroed, not with leftover values.
        const sample_out o = run(*dg, s, dir(0.2f, 0, 1), {0.3f, 0.4f}, 0.5f, 0x67, &sampler);
        EXPECT_FALSE(o.valid) << slot_name(s);
        EXPECT_EQ(o.weight.v[0], 0.0f);
        EXPECT_EQ(o.s.pdf, 0.0f);
    }
}

TEST(bsdf_sampling_slots, straight_lobe_alone_passes_through)
{
    sys::sample_pool pool;
    const auto* gp = place_bsdf<composite_type<lobe_G, lobe_P>>(pool, up, identity_frame(), std::tuple{glossy, straight});
    const auto* dgp = place_bsdf<composite_type<lobe_D, lobe_G, lobe_P>>(pool, up, identity_frame(),
                                                                         std::tuple{diffuse, glossy, straight});
    test_sampler sampler;
    const float4 wo = dir(0.3f, -0.2f, 0.8f);
    // Only the straight lobe is in mask 0x42, whether or not a diffuse lobe sits beside it.
    for (const i_bsdf* b : {static_cast<const i_bsdf*>(gp), static_cast<const i_bsdf*>(dgp)})
        for (const slot s : all_slots) {
            const sample_out o = run(*b, s, wo, {0.3f, 0.4f}, 0.7f, 0x42, &sampler);
            ASSERT_TRUE(o.valid) << slot_name(s);
            EXPECT_EQ(o.lobe, 0x42);
            // wi = −wo, though only x and z are compared. With no other lobe competing, the pdf is
            // 1 and the weight is the bare tint.
            EXPECT_NEAR(o.s.wi.x(), -wo.x(), 1e-6f);
            EXPECT_NEAR(o.s.wi.z(), -wo.z(), 1e-6f);
            EXPECT_FLOAT_EQ(o.s.pdf, 1.0f);
            EXPECT_EQ(o.roughness, 0.0f);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(o.weight.v[c], straight.tint.v[c], 1e-5f) << slot_name(s);
        }
}

// Slot 3 with a straight pick mixes: with only a glossy reflection beside it nothing else
// adds for the reversed direction (and the diffuse lobe reflects only).
TEST(bsdf_sampling_slots, radiance_straight_pick_uses_the_mixture)
{
    sys::sample_pool pool;
    const auto* dgp = place_bsdf<composite_type<lobe_D, lobe_G, lobe_P>>(pool, up, identity_frame(),
                                                                         std::tuple{diffuse, glossy, straight});
    fixed_sampler sampler({0.4f, 0.3f});
    const float4 wo = dir(0.1f, 0.2f, 0.9f);
    // the selection weights the fold forms with this sampler
    struct draw_t {
        fixed_sampler* s;
        math::vec2f operator()() const { return s->get_2d(); }
    } draw{&sampler};
    // The diffuse and straight lobes weigh their channel sums, while the glossy lobe weighs its
    // estimate from the fixed draw.
    const float wd = channel_sum(diffuse.reflectance), wg = glossy.selection_weight(wo, draw), wp = channel_sum(straight.tint);
    const float W = wd + wg + wp;
    // u_lobe 0.999 lands in the last interval, the straight lobe's. Under mask 0x7f, slot 3
    // reports the mixture pdf wp/W and a weight of tint·W/wp.
    const sample_out o = run(*dgp, slot::radiance, wo, {0.3f, 0.4f}, 0.999f, 0x7f, &sampler);
    ASSERT_TRUE(o.valid);
    ASSERT_EQ(o.lobe, 0x42);
    EXPECT_NEAR(o.s.pdf, wp / W, 1e-5f);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(o.weight.v[c], straight.tint.v[c] * W / wp, 1e-4f);
}

TEST(bsdf_sampling_slots, radiance_specular_pick_keeps_its_candidate)
{
    sys::sample_pool pool;
    const auto* ds = place_bsdf<composite_type<lobe_D, lobe_S>>(pool, up, identity_frame(), std::tuple{diffuse, mirror});
    test_sampler sampler;
    const float4 wo = dir(0.5f, 0.2f, 0.7f);
    // The mirror's Fresnel term at cos wo sets its selection weight ws.
    const rgb_spec F = mirror.fresnel.eval(wo.z());
    // In slots 2 and 3 the diffuse lobe weighs its reflectance alone; the adjoint slots weigh
    // its sampled weight (checked with the importance-transport tests).
    const float ws = channel_sum(F * mirror.tint), W = ws + channel_sum(diffuse.reflectance);
    for (const slot s : {slot::with_reverse, slot::radiance}) {
        // u_lobe 0.999 falls in the mirror's interval, the last one. wi is wo reflected about +z
        // (x negated, z kept), the pdf is ws/W, and the weight is F·tint over that probability.
        const sample_out o = run(*ds, s, wo, {0.3f, 0.4f}, 0.999f, 0x7f, &sampler);
        ASSERT_TRUE(o.valid) << slot_name(s);
        EXPECT_EQ(o.lobe, 0x21);
        EXPECT_EQ(o.roughness, 0.0f);
        EXPECT_NEAR(o.s.wi.x(), -wo.x(), 1e-6f);
        EXPECT_NEAR(o.s.wi.z(), wo.z(), 1e-6f);
        EXPECT_NEAR(o.s.pdf, ws / W, 1e-5f) << slot_name(s);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(o.weight.v[c], (F * mirror.tint).v[c] * W / ws, 1e-4f) << slot_name(s);
    }
}

// Reverse outputs of the single Lambertian: slot 2 carries |wi.z|/|wo.z| and the
// geometric factor |wo·ng|/|wi·ng|, slot 4 neither.
TEST(bsdf_sampling_slots, reverse_outputs)
{
    sys::sample_pool pool;
    const float4 n = dir(0.2f, 0.1f, 1.0f);
    const float4 s = simd::normalize3(float4(1, 0, 0, 0) - n * n.x());
    // dndu (1,2,3) and dndv (4,5,6) are marker values for the frame-copy check at the end.
    const bsdf_frame_t f{s, simd::cross3(n, s), n, float4(1, 2, 3, 0), float4(4, 5, 6, 0)};
    const lobe_lambert lobe{rgb_spec(0.3f, 0.5f, 0.7f, 0.0f)};
    const auto* l = place_bsdf<single_type<lobe_lambert>>(pool, up, f, lobe);
    const float4 wo = dir(-0.3f, 0.2f, 0.9f);
    // Slots 2 and 3 get the same u, so they must draw the same wi with the same pdf.
    const sample_out a = run(*l, slot::with_reverse, wo, {0.3f, 0.6f}, 0.0f, 0x7f, nullptr);
    const sample_out b = run(*l, slot::radiance, wo, {0.3f, 0.6f}, 0.0f, 0x7f, nullptr);
    ASSERT_TRUE(a.valid && b.valid);
    EXPECT_NEAR(a.s.wi.x(), b.s.wi.x(), 1e-7f);
    EXPECT_FLOAT_EQ(a.s.pdf, b.s.pdf);
    const float wo_z = simd::dot3(wo, n), wi_z = simd::dot3(a.s.wi, n);
    // The ratio of geometric cosines |wo·ng|/|wi·ng|, with ng = +z.
    const float geo = std::abs(wo.z() / a.s.wi.z());
    // The reverse pdf is the cosine density of wo about the shading normal, |wo·n|/π.
    EXPECT_NEAR(a.reverse_pdf, std::abs(wo_z) / float(M_PI), 1e-6f);
    for (int c = 0; c < 3; ++c) {
        // The forward weight is the reflectance alone, because (R/π)·|cos wi| over the pdf |cos
        // wi|/π cancels.
        EXPECT_NEAR(a.weight.v[c], lobe.reflectance.v[c], 1e-6f);
        // Slot 2's reverse weight is R·|wi·n|/|wo·n| times the geometric ratio above.
        EXPECT_NEAR(a.reverse_weight.v[c], lobe.reflectance.v[c] * std::abs(wi_z / wo_z) * geo, 1e-5f);
    }
    const sample_out c = run(*l, slot::adjoint_with_reverse, wo, {0.3f, 0.6f}, 0.0f, 0x7f, nullptr);
    ASSERT_TRUE(c.valid);
    EXPECT_NEAR(c.reverse_pdf, std::abs(wo_z) / float(M_PI), 1e-6f);
    // Slot 4's reverse weight is R with neither ratio. Only the green channel is checked.
    EXPECT_NEAR(c.reverse_weight.v[1], lobe.reflectance.v[1], 1e-6f);
    // every slot hands back the BSDF's frame
    for (const slot sl : all_slots) {
        // This wo lies in the geometric tangent plane, and the frame is checked whether or not the
        // draw is valid.
        const sample_out o = run(*l, sl, float4(1, 0, 0, 0), {0.3f, 0.6f}, 0.0f, 0x7f, nullptr);
        EXPECT_EQ(o.frame.dndu.y(), 2.0f);
        EXPECT_EQ(o.frame.dndv.z(), 6.0f);
        EXPECT_EQ(o.frame.n.x(), n.x());
    }
}

// Composite reverse outputs in slot 4 are scaled by the reverse selection probability.
TEST(bsdf_sampling_slots, composite_reverse_scaling)
{
    sys::sample_pool pool;
    const auto* ds = place_bsdf<composite_type<lobe_D, lobe_S>>(pool, up, identity_frame(), std::tuple{diffuse, mirror});
    const float4 wo = dir(0.3f, 0.1f, 0.8f);
    // u_lobe 0 takes the first interval, the diffuse lobe's.
    const sample_out o = run(*ds, slot::adjoint_with_reverse, wo, {0.3f, 0.6f}, 0.0f, 0x7f, nullptr);
    ASSERT_TRUE(o.valid);
    ASSERT_EQ(o.lobe, 0x09);
    const float rd = channel_sum(diffuse.reflectance);
    const float rs = channel_sum(mirror.fresnel.eval(wo.z()) * mirror.tint);
    // q is the chance of picking diffuse for the reversed pair. The mirror's weight comes from
    // Fresnel at wo.z, and rd = 0.6 + 0.5 + 0.4 = 1.5.
    const float q = rd / (rd + rs);
    // The reverse pdf is cos wo/π scaled by q, and the reverse weight below is R divided by q.
    EXPECT_NEAR(o.reverse_pdf, wo.z() / float(M_PI) * q, 1e-6f);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(o.reverse_weight.v[c], diffuse.reflectance.v[c] / q, 1e-5f);
}

// The lobe flags must lie in the mask and the direction on the lobe's side of ng: a
// shading normal tilted far enough lets a reflection draw leave below the geometric surface.
TEST(bsdf_sampling_slots, side_test_uses_the_geometric_normal)
{
    sys::sample_pool pool;
    // This normal is tilted about 68° from +z toward +x. Cosine draws about it often fall below z
    // = 0 while wo stays above.
    const float4 n = dir(1.0f, 0.0f, 0.4f);
    // The same Gram–Schmidt step, seeded with −z: subtracting n·(−n.z) removes its component along
    // n.
    const float4 s = simd::normalize3(float4(0, 0, -1, 0) - n * -n.z());
    const bsdf_frame_t f{s, simd::cross3(n, s), n, float4(0.0f), float4(0.0f)};
    const auto* l = place_bsdf<single_type<lobe_lambert>>(pool, up, f, lobe_lambert{rgb_spec(0.5f)});
    const float4 wo = dir(0.2f, 0.0f, 1.0f);
    point_source u(3);
    int below = 0, above = 0;
    for (int k = 0; k < 2000; ++k) {
        for (const slot sl : all_slots) {
            const sample_out o = run(*l, sl, wo, u(), 0.0f, 0x7f, nullptr);
            // Draws within 1e-3 of the plane are left uncounted, so rounding near z = 0 can't
            // decide the outcome.
            if (o.s.wi.z() < -1e-3f) {
                EXPECT_FALSE(o.valid);
                ++below;
            } else if (o.s.wi.z() > 1e-3f) {
                EXPECT_TRUE(o.valid);
                ++above;
            }
        }
    }
    // Both sides must turn up often among the 2000 × 4 = 8000 draws for the test to mean anything.
    EXPECT_GT(below, 100);
    EXPECT_GT(above, 100);
}

// Evaluation forms its lobe weights over the caller's mask, as sampling does: a pair
// through the surface on (diffuse, rough transmission) reports the transmission lobe's
// density times its share of the whole mask, and the diffuse lobe adds no value there.
TEST(bsdf_sampling_slots, eval_density_uses_the_callers_mask)
{
    sys::sample_pool pool;
    const auto* dm = place_bsdf<composite_type<lobe_D, lobe_G, lobe_M>>(pool, up, identity_frame(),
                                                                        std::tuple{diffuse, glossy, rough_glass});
    // The fixed sampler gives eval the same selection estimates that draw passes to the lobes'
    // selection_weight.
    fixed_sampler sampler({0.25f, 0.75f});
    i_sampler_t* sp = &sampler;
    struct draw_t {
        fixed_sampler* s;
        math::vec2f operator()() const { return s->get_2d(); }
    } draw{&sampler};
    // wo is above the surface and wi is below it, a pair that only rough_glass's transmission can
    // produce.
    const float4 wo = dir(0.2f, 0.1f, 0.9f), wi = dir(-0.1f, 0.0f, -1.0f);
    const float wd = channel_sum(diffuse.reflectance), wg = glossy.selection_weight(wo, draw),
                wm = rough_glass.selection_weight(wo, draw);
    rgb_spec vm;
    float pm;
    ASSERT_TRUE(rough_glass.eval(wo, wi, vm, pm));
    int mask = 0x7f;
    rgb_spec v;
    float pdf;
    bool valid;
    dm->eval({&wo, &wi, &mask, &v, &pdf, &valid, &sp});
    ASSERT_TRUE(valid);
    // The density is rough_glass's own pdf times its share wm/(wd+wg+wm) of the whole mask.
    EXPECT_NEAR(pdf, pm * wm / (wd + wg + wm), 1e-5f * pm);
    // The value is rough_glass's alone: neither of the other lobes contributes to a pair through
    // the surface.
    EXPECT_NEAR(v.v[0], vm.v[0], 1e-6f);
    rgb_spec dv;
    float dp;
    // Both the radiance and the adjoint evaluation of the diffuse lobe must reject this pair.
    EXPECT_FALSE(diffuse.eval(wo, wi, dv, dp)) << "the diffuse lobe reflects only";
    EXPECT_FALSE(diffuse.eval_adjoint(wo, wi, dv, dp));
}

} // namespace
