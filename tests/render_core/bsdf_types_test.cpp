// The 51 BSDF types through their virtual operations: lobe counts, the evaluation slots'
// guards, side rules and masks, albedo and roughness, the null BSDF, and the composite
// sampling fold against the density the composite evaluates.
#include "bsdf/bsdf_types.h"
#include "bsdf_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace VORTA_NS;
using namespace bsdf_test;

namespace {

// Tests of every BSDF type built from fixed lobe values. Each type becomes a `type_row` holding
// its name, its lobe letters, whether it is a composite, and a closure that places it in a
// `sys::sample_pool`. A `harness` wraps the eval, albedo and roughness queries around a
// `test_sampler` whose 2D draw counter keeps growing across calls, so tests measure draws as
// differences. The last tests bypass the virtual interface: they check `sample_lobes` against the
// density built from `lobe_folds::selection_pass` and `eval_pass` with a chi-square test, and they
// check `pick`'s interval rule directly.
constexpr float inv_15 = 1.0f / 1.5f;
// The same eta fills all four spectral channels and the scalar; G, S, M and T here use inv_15, and
// only C uses 1.5.
fresnel_t fresnel(float eta) { return {rgb_spec(eta, eta, eta, eta), eta}; }

// Lobes with usable values, one per letter.
lobe_D make_D() { return {rgb_spec(0.6f, 0.5f, 0.4f, 0.0f), 0.5f}; }
// The roughness pair {0.3, 0.2} yields the (0.3 · 0.2)^¼ = 0.06^¼ ≈ 0.495 that
// `albedo_and_roughness` expects for this lobe.
lobe_G make_G() { return {rgb_spec(1.0f), fresnel(inv_15), {0.3f, 0.2f}}; }
lobe_S make_S() { return {rgb_spec(1.0f), fresnel(inv_15)}; }
lobe_M make_M() { return {rgb_spec(0.9f), fresnel(inv_15), {0.3f}}; }
lobe_T make_T() { return {rgb_spec(0.9f), fresnel(inv_15)}; }
lobe_P make_P() { return {rgb_spec(0.5f, 0.7f, 0.9f, 0.0f)}; }
// Roughness 0.05 gives the √0.05 ≈ 0.224 term in the composite roughness mean.
lobe_C make_C() { return {rgb_spec(0.25f), fresnel(1.5f), {0.05f}}; }
lobe_lambert make_lambert() { return {rgb_spec(0.5f)}; }
lobe_null make_null() { return {}; }

// Only declared: each lobe type has its own specialization below, and a lobe without one fails at
// link time.
template <class L> L make();
template <> lobe_D make<lobe_D>() { return make_D(); }
template <> lobe_G make<lobe_G>() { return make_G(); }
template <> lobe_S make<lobe_S>() { return make_S(); }
template <> lobe_M make<lobe_M>() { return make_M(); }
template <> lobe_T make<lobe_T>() { return make_T(); }
template <> lobe_P make<lobe_P>() { return make_P(); }
template <> lobe_C make<lobe_C>() { return make_C(); }
template <> lobe_lambert make<lobe_lambert>() { return make_lambert(); }
template <> lobe_null make<lobe_null>() { return make_null(); }

// Lobe flags by letter, as the lobes are defined.
const std::map<std::string, int> letter_flags = {{"lobe_D", 0x09}, {"lobe_G", 0x11}, {"lobe_S", 0x21}, {"lobe_M", 0x12},
                                                 {"lobe_T", 0x22}, {"lobe_P", 0x42}, {"lobe_C", 0x11},
                                                 {"lobe_lambert", 0x09}, {"lobe_null", 0x09}};

// `letters` drives the expected `count_lobes` values via `letter_flags`; `composite` decides which
// answer `mask_without_lobes` expects.
struct type_row {
    std::string name;
    std::vector<std::string> letters;
    bool composite;
    std::function<i_bsdf*(sys::sample_pool&, const float4& ng, const bsdf_frame_t&)> place;
};

// Appending ',' flushes the last name, spaces are dropped and empty pieces skipped; "lobe_D,
// lobe_G" gives {"lobe_D", "lobe_G"}.
std::vector<std::string> split_letters(const std::string& list)
{
    std::vector<std::string> out;
    std::string cur;
    for (char ch : list + ",") {
        if (ch == ',') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else if (ch != ' ') {
            cur += ch;
        }
    }
    return out;
}

template <class... L>
type_row composite_row(const char* list)
{
    // `list` is the stringized macro argument, so a row's name is the lobe list exactly as the
    // category macro spells it.
    return {list, split_letters(list), true, [](sys::sample_pool& pool, const float4& ng, const bsdf_frame_t& f) -> i_bsdf* {
                // The argument evaluation order of this constructor call is unspecified, which is
                // harmless here because each `make<L>` returns fixed values.
                return place_bsdf<composite_type<L...>>(pool, ng, f, std::tuple<L...>(make<L>()...));
            }};
}

template <class L>
type_row single_row(const char* list)
{
    return {list, split_letters(list), false, [](sys::sample_pool& pool, const float4& ng, const bsdf_frame_t& f) -> i_bsdf* {
                return place_bsdf<single_type<L>>(pool, ng, f, make<L>());
            }};
}

// Composites come from the four category macros and singles from `VORTA_BSDF_SINGLES`; the first
// test pins the total at 51 distinct names.
std::vector<type_row> all_types()
{
    std::vector<type_row> rows;
#define VORTA_TEST_COMPOSITE_ROW(...) rows.push_back(composite_row<__VA_ARGS__>(#__VA_ARGS__));
#define VORTA_TEST_SINGLE_ROW(L) rows.push_back(single_row<L>(#L));
    VORTA_BSDF_DIFFUSE_GLOSSY(VORTA_TEST_COMPOSITE_ROW)
    VORTA_BSDF_DIFFUSE_SPECULAR(VORTA_TEST_COMPOSITE_ROW)
    VORTA_BSDF_GLOSSY_BASE(VORTA_TEST_COMPOSITE_ROW)
    VORTA_BSDF_SPECULAR_BASE(VORTA_TEST_COMPOSITE_ROW)
    VORTA_BSDF_SINGLES(VORTA_TEST_SINGLE_ROW)
#undef VORTA_TEST_COMPOSITE_ROW
#undef VORTA_TEST_SINGLE_ROW
    return rows;
}

// Query helpers over one BSDF.
struct eval_result {
    rgb_spec value;
    float pdf;
    bool valid;
};

// The sampler pointer is a member because each query stores the address of a pointer, and that
// address must stay valid across calls.
struct harness {
    test_sampler sampler{17};
    i_sampler_t* sampler_ptr = &sampler;

    eval_result eval(const i_bsdf& b, const float4& wo, const float4& wi, int mask, bool adjoint = false)
    {
        // The -1/false prefill lets a test see whether the slot overwrote its outputs.
        eval_result r{rgb_spec(-1.0f), -1.0f, false};
        const bsdf_eval_query_t q{&wo, &wi, &mask, &r.value, &r.pdf, &r.valid, &sampler_ptr};
        adjoint ? b.eval_adjoint(q) : b.eval(q);
        return r;
    }
    std::pair<rgb_spec, bool> albedo(const i_bsdf& b, const float4& wo, int mask)
    {
        // Albedo starts at 1 and roughness at -1, so a slot that writes nothing is visible.
        rgb_spec a(1.0f);
        bool valid = false;
        b.albedo({&wo, &mask, &a, &valid, &sampler_ptr});
        return {a, valid};
    }
    std::pair<float, bool> roughness(const i_bsdf& b, int mask)
    {
        float r = -1.0f;
        bool valid = false;
        b.roughness({&mask, &r, &valid, &sampler_ptr});
        return {r, valid};
    }
};

const float4 up = float4(0, 0, 1, 0);

} // namespace

TEST(bsdf_types, there_are_51_distinct_types)
{
    const auto rows = all_types();
    EXPECT_EQ(rows.size(), 51u);
    std::set<std::string> names;
    for (const auto& r : rows)
        names.insert(r.name);
    EXPECT_EQ(names.size(), 51u);
}

TEST(bsdf_types, count_lobes_for_every_type_and_mask)
{
    sys::sample_pool pool;
    for (const type_row& row : all_types()) {
        const i_bsdf* b = row.place(pool, up, identity_frame());
        // A lobe counts only when every bit of its flags is in the mask. For example, dgtc under
        // 0x67 counts only T (0x22 & 0x67 = 0x22), while D (0x09 & 0x67 = 0x01) and G and C (0x11
        // & 0x67 = 0x01) drop out, giving 1.
        for (int mask : {0x7f, 0x67, 0x1f, 0x1a, 0x19, 0x0f, 0x09, 0x42, 0x11, 0x21, 0x00}) {
            int expected = 0;
            for (const std::string& l : row.letters)
                expected += (mask & letter_flags.at(l)) == letter_flags.at(l);
            EXPECT_EQ(b->count_lobes(mask), expected) << row.name << " mask " << mask;
        }
    }
    // Worked values.
    auto dgtc = place_bsdf<composite_type<lobe_D, lobe_G, lobe_T, lobe_C>>(pool, up, identity_frame(),
                                                                             std::tuple{make_D(), make_G(), make_T(), make_C()});
    EXPECT_EQ(dgtc->count_lobes(0x7f), 4);
    EXPECT_EQ(dgtc->count_lobes(0x1f), 3);
    // Under 0x1a none of D 0x09, G 0x11, T 0x22 or C 0x11 fits entirely.
    EXPECT_EQ(dgtc->count_lobes(0x1a), 0);
    EXPECT_EQ(dgtc->count_lobes(0x67), 1);
    auto null_b = place_bsdf<single_type<lobe_null>>(pool, up, identity_frame(), lobe_null{});
    // The null lobe carries 0x09, which fits in 0x1f but not in 0x11.
    EXPECT_EQ(null_b->count_lobes(0x1f), 1);
    EXPECT_EQ(null_b->count_lobes(0x11), 0);
}

TEST(bsdf_types, every_type_guards_wo_against_the_geometric_surface)
{
    sys::sample_pool pool;
    harness h;
    // wo lies almost in the tangent plane (z = 1e-5); every type must refuse it for all three wi
    // and both slots.
    const float4 grazing(1.0f, 0.0f, 1.0e-5f, 0.0f);
    for (const type_row& row : all_types()) {
        const i_bsdf* b = row.place(pool, up, identity_frame());
        for (bool adjoint : {false, true})
            for (const float4& wi : {polar(0.5f, 1.0f), polar(-0.5f, 1.0f), -grazing}) {
                const eval_result r = h.eval(*b, grazing, wi, 0x7f, adjoint);
                EXPECT_FALSE(r.valid) << row.name << (adjoint ? " adjoint" : "");
            }
        // Outputs are reset on entry: a valid answer never holds the caller's old values.
        const eval_result r = h.eval(*b, polar(0.7f, 0.0f), polar(0.6f, 2.0f), 0x7f);
        // Checked only when valid; because the harness prefilled -1, non-negative values show that
        // the slot reset its outputs.
        if (r.valid) {
            EXPECT_GE(r.pdf, 0.0f) << row.name;
            EXPECT_GE(r.value.r(), 0.0f) << row.name;
        }
        // `up` is passed as ng and the identity frame's normal is +z, so both must read back as z
        // = 1.
        EXPECT_FLOAT_EQ(b->geometric_normal()->z(), 1.0f);
        EXPECT_FLOAT_EQ(b->shading_normal()->z(), 1.0f);
    }
}

TEST(bsdf_types, mask_without_lobes)
{
    sys::sample_pool pool;
    harness h;
    for (const type_row& row : all_types()) {
        const i_bsdf* b = row.place(pool, up, identity_frame());
        const eval_result e = h.eval(*b, polar(0.7f, 0.0f), polar(0.6f, 2.0f), 0);
        EXPECT_FALSE(e.valid) << row.name;
        const eval_result a = h.eval(*b, polar(0.7f, 0.0f), polar(0.6f, 2.0f), 0, true);
        // With mask 0 every plain eval is invalid; only composites answer the adjoint, and then
        // with zero value and density.
        EXPECT_EQ(a.valid, row.composite) << row.name << ": a composite's adjoint answer is valid, and zero";
        if (row.composite) {
            EXPECT_EQ(a.value.r(), 0.0f);
            EXPECT_EQ(a.pdf, 0.0f);
        }
    }
}

TEST(bsdf_types, reflection_only_composites_reject_transmitted_pairs)
{
    sys::sample_pool pool;
    harness h;
    auto dgc = place_bsdf<composite_type<lobe_D, lobe_G, lobe_C>>(pool, up, identity_frame(),
                                                                    std::tuple{make_D(), make_G(), make_C()});
    // D, G and C reflect only, so a wi below the surface gives no valid answer.
    EXPECT_FALSE(h.eval(*dgc, polar(0.7f, 0.0f), polar(-0.6f, 2.0f), 0x7f).valid);
    // wi in the geometric tangent plane counts as the transmission side.
    EXPECT_FALSE(h.eval(*dgc, polar(0.7f, 0.0f), float4(0, 1, 0, 0), 0x7f).valid);
    const eval_result same = h.eval(*dgc, polar(0.7f, 0.0f), polar(0.6f, 2.0f), 0x7f);
    EXPECT_TRUE(same.valid);
    EXPECT_GT(same.value.r(), 0.0f);
    // The straight-only mask finds no lobe here.
    EXPECT_FALSE(h.eval(*dgc, polar(0.7f, 0.0f), -polar(0.7f, 0.0f), 0x42).valid);
}

TEST(bsdf_types, specular_lobes_weigh_in_the_density_but_add_no_value)
{
    sys::sample_pool pool;
    harness h;
    auto ds = place_bsdf<composite_type<lobe_D, lobe_S>>(pool, up, identity_frame(), std::tuple{make_D(), make_S()});
    const float4 wo = polar(0.8f, 0.0f), wi = polar(0.5f, 2.0f);
    // 0x1f drops S (0x21 & 0x1f = 0x01) but keeps D (0x09); S adds no value, so the two values
    // agree.
    const eval_result all = h.eval(*ds, wo, wi, 0x7f), smooth = h.eval(*ds, wo, wi, 0x1f);
    ASSERT_TRUE(all.valid && smooth.valid);
    EXPECT_FLOAT_EQ(all.value.r(), smooth.value.r());
    EXPECT_GT(smooth.pdf, all.pdf) << "the mirror's share of the selection is missing under 0x1f";
    // With only D selectable its share is 1 and the density is cos θ/π = 0.5 · 0.318… ≈ 0.159;
    // under 0x7f the mirror takes part of the selection and lowers it.
    EXPECT_NEAR(smooth.pdf, 0.5f * 0.31830987f, 1e-6f) << "only the diffuse lobe: its own density";

    auto st = place_bsdf<composite_type<lobe_S, lobe_T>>(pool, up, identity_frame(), std::tuple{make_S(), make_T()});
    // Two specular lobes have no density off their delta directions, yet the answer stays valid on
    // both sides.
    for (const float4& w : {wi, polar(-0.5f, 2.0f)}) {
        const eval_result r = h.eval(*st, wo, w, 0x7f);
        EXPECT_TRUE(r.valid);
        EXPECT_EQ(r.value.r(), 0.0f);
        EXPECT_EQ(r.pdf, 0.0f);
    }
    auto s = place_bsdf<single_type<lobe_S>>(pool, up, identity_frame(), make_S());
    // polar(0.8, π) is wo's mirror direction about +z, and even that pair is refused.
    EXPECT_FALSE(h.eval(*s, wo, polar(0.8f, float(M_PI)), 0x7f).valid) << "the mirror single is never a valid pair";
}

TEST(bsdf_types, shadow_ray_pass_through)
{
    sys::sample_pool pool;
    harness h;
    const float4 wo = polar(0.6f, 0.7f);
    auto gp = place_bsdf<composite_type<lobe_G, lobe_P>>(pool, up, identity_frame(), std::tuple{make_G(), make_P()});
    // Mask 0x42 keeps only P (G's 0x11 does not fit), so -wo yields P's transmittance 0.7 in green
    // with density ≈ 1.
    const eval_result r = h.eval(*gp, wo, -wo, 0x42);
    ASSERT_TRUE(r.valid);
    EXPECT_FLOAT_EQ(r.value.g(), 0.7f);
    EXPECT_NEAR(r.pdf, 1.0f, 1e-5f);
    auto p = place_bsdf<single_type<lobe_P>>(pool, up, identity_frame(), make_P());
    const eval_result rp = h.eval(*p, wo, -wo, 0x42);
    ASSERT_TRUE(rp.valid);
    EXPECT_EQ(rp.pdf, 1.0f);
    EXPECT_FLOAT_EQ(rp.value.b(), 0.9f);
    // polar(-0.5, 0) differs from -wo, which is polar(-0.6, 0.7 + π).
    EXPECT_FALSE(h.eval(*p, wo, polar(-0.5f, 0.0f), 0x42).valid) << "not the reversed direction";
    auto dg = place_bsdf<composite_type<lobe_D, lobe_G>>(pool, up, identity_frame(), std::tuple{make_D(), make_G()});
    EXPECT_FALSE(h.eval(*dg, wo, -wo, 0x42).valid);
    // The straight single's adjoint carries |wi·ng / wo·ng|, which is 1 for the reversed direction.
    const eval_result adj = h.eval(*p, wo, -wo, 0x42, true);
    EXPECT_TRUE(adj.valid);
    EXPECT_FLOAT_EQ(adj.value.g(), 0.7f);
}

TEST(bsdf_types, composite_evaluation_redraws_selection_estimates)
{
    sys::sample_pool pool;
    harness h;
    auto dgmc = place_bsdf<composite_type<lobe_D, lobe_G, lobe_M, lobe_C>>(pool, up, identity_frame(),
                                                                             std::tuple{make_D(), make_G(), make_M(), make_C()});
    const float4 wo = polar(0.8f, 0.0f), wi = polar(0.7f, 3.0f);
    // The draw counter is cumulative, so each check takes a difference. The 12 draws are 4 per
    // glossy estimate for G, M and C.
    const long before = h.sampler.draws_2d;
    const eval_result a = h.eval(*dgmc, wo, wi, 0x7f);
    EXPECT_EQ(h.sampler.draws_2d - before, 12) << "every glossy lobe in the mask estimates, as in sampling";
    const eval_result b = h.eval(*dgmc, wo, wi, 0x7f);
    ASSERT_TRUE(a.valid && b.valid);
    EXPECT_FLOAT_EQ(a.value.r(), b.value.r());
    // The value matches but the density moves, because the selection estimates are redrawn on
    // every call.
    EXPECT_NE(a.pdf, b.pdf);
    const long before_t = h.sampler.draws_2d;
    EXPECT_TRUE(h.eval(*dgmc, wo, polar(-0.7f, 3.0f), 0x7f).valid);
    // The transmitted wi forms its weights over the same 0x7f mask, so it also costs 12 draws.
    EXPECT_EQ(h.sampler.draws_2d - before_t, 12) << "the far side forms its weights over the same mask";
    const long before_adj = h.sampler.draws_2d;
    h.eval(*dgmc, wo, wi, 0x7f, true);
    EXPECT_EQ(h.sampler.draws_2d, before_adj) << "the adjoint evaluation draws nothing";
}

TEST(bsdf_types, adjoint_evaluation_carries_the_geometric_factor)
{
    // A shading normal tilted against the geometric one: the adjoint value is the
    // lambertian's |wo·n|/π·R times |wi·ng / wo·ng|.
    sys::sample_pool pool;
    harness h;
    // n leans toward +x, away from ng = +z; s = t × n completes a right-handed frame.
    const float4 n = dir(0.3f, 0.0f, 1.0f);
    const float4 t(0, 1, 0, 0);
    const float4 s = simd::cross3(t, n);
    const bsdf_frame_t tilted{s, t, n, float4(0.0f), float4(0.0f)};
    auto l = place_bsdf<single_type<lobe_lambert>>(pool, up, tilted, make_lambert());
    const float4 wo = polar(0.6f, 0.5f), wi = polar(0.3f, 2.5f);
    const eval_result e = h.eval(*l, wo, wi, 0x7f), a = h.eval(*l, wo, wi, 0x7f, true);
    ASSERT_TRUE(e.valid && a.valid);
    const float wo_n = simd::dot3(wo, n), wi_n = simd::dot3(wi, n);
    // The lambertian value is R · (wi·n)/π with R = 0.5, measured against the shading normal.
    EXPECT_NEAR(e.value.r(), 0.5f * wi_n * 0.31830987f, 1e-6f);
    // The expected adjoint multiplies by wo·n / wi·n to swap the cosine and by wi.z / wo.z, which
    // is |wi·ng / wo·ng| since ng = +z.
    EXPECT_NEAR(a.value.r(), e.value.r() * (wo_n / wi_n) * (wi.z() / wo.z()), 1e-6f);
    EXPECT_NEAR(a.pdf, e.pdf, 1e-7f);

    // A pair on the same side of ng but on opposite sides of the shading normal: the glossy
    // single refuses it, and so does the diffuse lobe, which reflects only.
    const float4 wi_below_n = dir(-1.0f, 0.0f, 0.2f);
    ASSERT_LT(simd::dot3(wi_below_n, n), 0.0f);
    auto g = place_bsdf<single_type<lobe_G>>(pool, up, tilted, make_G());
    EXPECT_FALSE(h.eval(*g, wo, wi_below_n, 0x7f).valid);
    auto dg = place_bsdf<composite_type<lobe_D, lobe_G>>(pool, up, tilted, std::tuple{make_D(), make_G()});
    const eval_result d = h.eval(*dg, wo, wi_below_n, 0x7f);
    // The composite stays valid but yields zero value and density, where the glossy single is
    // invalid.
    EXPECT_EQ(d.value.r(), 0.0f);
    EXPECT_EQ(d.pdf, 0.0f);
}

TEST(bsdf_types, non_finite_results_are_invalid)
{
    sys::sample_pool pool;
    harness h;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    lobe_D d = make_D();
    // A NaN in one channel of the diffuse reflectance must make both slots report invalid.
    d.reflectance = rgb_spec(nan, 0.5f, 0.5f, 0.0f);
    auto dg = place_bsdf<composite_type<lobe_D, lobe_G>>(pool, up, identity_frame(), std::tuple{d, make_G()});
    EXPECT_FALSE(h.eval(*dg, polar(0.7f, 0.0f), polar(0.6f, 2.0f), 0x7f).valid);
    EXPECT_FALSE(h.eval(*dg, polar(0.7f, 0.0f), polar(0.6f, 2.0f), 0x7f, true).valid);
    // An infinite reflectance is rejected the same way.
    auto l = place_bsdf<single_type<lobe_lambert>>(pool, up, identity_frame(), lobe_lambert{rgb_spec(std::numeric_limits<float>::infinity())});
    EXPECT_FALSE(h.eval(*l, polar(0.7f, 0.0f), polar(0.6f, 2.0f), 0x7f).valid);
}

TEST(bsdf_types, albedo_and_roughness)
{
    sys::sample_pool pool;
    harness h;
    const float4 wo = polar(0.8f, 0.3f);
    const lobe_G g = make_G();
    const lobe_C c = make_C();
    auto dgmc = place_bsdf<composite_type<lobe_D, lobe_G, lobe_M, lobe_C>>(pool, up, identity_frame(),
                                                                             std::tuple{make_D(), g, make_M(), c});
    long before = h.sampler.draws_2d;
    // 0x19 covers D, G and C but not M (0x12 & 0x19 = 0x10), so two glossy estimates cost 8 draws.
    auto [a19, v19] = h.albedo(*dgmc, wo, 0x19);
    EXPECT_EQ(h.sampler.draws_2d - before, 8);
    EXPECT_TRUE(v19);
    // 0.6 is D's red reflectance; the glossy estimates only add to it.
    EXPECT_GT(a19.r(), 0.6f) << "the diffuse reflectance plus the glossy estimates";
    before = h.sampler.draws_2d;
    h.albedo(*dgmc, wo, 0x1f);
    EXPECT_EQ(h.sampler.draws_2d - before, 12);
    auto [a09, v09] = h.albedo(*dgmc, wo, 0x09);
    // Under 0x09 only D is in the mask, so the albedo is exactly D's reflectance, 0.6 in red and
    // 0.4 in blue.
    EXPECT_FLOAT_EQ(a09.r(), 0.6f);
    EXPECT_FLOAT_EQ(a09.b(), 0.4f);

    auto dgtc = place_bsdf<composite_type<lobe_D, lobe_G, lobe_T, lobe_C>>(pool, up, identity_frame(),
                                                                             std::tuple{make_D(), g, make_T(), c});
    auto [r, rv] = h.roughness(*dgtc, 0x7f);
    EXPECT_TRUE(rv);
    // The mean is over four lobes: D counts 1, G 0.06^¼ ≈ 0.495, T 1 and C √0.05 ≈ 0.224, giving ≈
    // 0.680.
    EXPECT_NEAR(r, (1.0f + std::pow(0.3f * 0.2f, 0.25f) + 1.0f + std::sqrt(0.05f)) / 4.0f, 1e-5f)
        << "the specular transmission counts as rough";

    auto sp = place_bsdf<composite_type<lobe_S, lobe_P>>(pool, up, identity_frame(), std::tuple{make_S(), make_P()});
    // 0x08 fits neither S (0x21) nor P (0x42), yet the roughness is still 0 and valid.
    for (int mask : {0x7f, 0x08}) {
        auto [rs, vs] = h.roughness(*sp, mask);
        EXPECT_EQ(rs, 0.0f);
        EXPECT_TRUE(vs);
    }
    auto [as, avs] = h.albedo(*sp, wo, 0x7f);
    EXPECT_EQ(as.r(), 0.0f);
    EXPECT_TRUE(avs) << "a composite's albedo is always valid";

    auto s = place_bsdf<single_type<lobe_S>>(pool, up, identity_frame(), make_S());
    auto [a_s, v_s] = h.albedo(*s, wo, 0x7f);
    // The mirror single's albedo is invalid and zero, unlike a composite's.
    EXPECT_FALSE(v_s);
    EXPECT_EQ(a_s.r(), 0.0f);
    auto l = place_bsdf<single_type<lobe_lambert>>(pool, up, identity_frame(), make_lambert());
    auto [al, vl] = h.albedo(*l, wo, 0);
    EXPECT_TRUE(vl);
    EXPECT_FLOAT_EQ(al.r(), 0.5f);
    // The lambertian reports roughness 1 even with mask 0.
    EXPECT_EQ(h.roughness(*l, 0).first, 1.0f);
    auto gs = place_bsdf<single_type<lobe_G>>(pool, up, identity_frame(), g);
    before = h.sampler.draws_2d;
    auto [ag, vg] = h.albedo(*gs, wo, 0);
    // One glossy estimate costs 4 draws, consistent with the composite counts above.
    EXPECT_EQ(h.sampler.draws_2d - before, 4) << "the glossy single estimates whatever the mask";
    EXPECT_TRUE(vg);
    EXPECT_NEAR(h.roughness(*gs, 0).first, std::pow(0.06f, 0.25f), 1e-6f);
}

TEST(bsdf_types, null_bsdf_never_scatters)
{
    sys::sample_pool pool;
    harness h;
    bsdf_frame_t f = identity_frame();
    // A distinct dndu lets the sampling loop check that the frame is copied out (y = 0.2).
    f.dndu = float4(0.1f, 0.2f, 0.3f, 0.0f);
    auto n = place_bsdf<single_type<lobe_null>>(pool, up, f, lobe_null{});
    for (int mask : {0x7f, 0x09, 0})
        for (bool adjoint : {false, true}) {
            const eval_result r = h.eval(*n, polar(0.7f, 0.0f), polar(0.6f, 1.0f), mask, adjoint);
            EXPECT_FALSE(r.valid);
            EXPECT_EQ(r.value.r(), 0.0f);
            EXPECT_EQ(r.pdf, 0.0f);
        }
    const float4 wo = polar(0.7f, 0.0f);
    const math::vec2f u{0.3f, 0.4f};
    const float u_lobe = 0.5f;
    const int mask = 0x7f;
    // Each output holds a sentinel so that every write, and the absent roughness write, is
    // visible.
    bsdf_sample_t smp{float4(5.0f), 7.0f};
    rgb_spec weight(3.0f), reverse_weight(3.0f);
    int lobe_flags = -1;
    bsdf_frame_t frame{};
    float roughness = -2.0f, reverse_pdf = 9.0f;
    bool valid = true;
    const bsdf_sample_query_t q{&wo, &u, &u_lobe, &mask, &smp, &weight, &lobe_flags, &frame, &roughness, &valid,
                                &h.sampler_ptr, &reverse_weight, &reverse_pdf};
    using slot = void (i_bsdf::*)(const bsdf_sample_query_t&) const;
    // Member-function pointers run all four sampling slots over the same query and outputs.
    for (slot s : {&i_bsdf::sample_with_reverse, &i_bsdf::sample, &i_bsdf::sample_adjoint_with_reverse, &i_bsdf::sample_adjoint}) {
        (n->*s)(q);
        EXPECT_FALSE(valid);
        EXPECT_EQ(weight.r(), 0.0f);
        EXPECT_EQ(smp.pdf, 0.0f);
        // The reported flags are the null lobe's 0x09 even though no draw is valid.
        EXPECT_EQ(lobe_flags, 0x09);
        EXPECT_FLOAT_EQ(frame.dndu.y(), 0.2f);
        EXPECT_EQ(roughness, -2.0f) << "not written";
    }
    // Checked after the loop: the two with_reverse slots have zeroed the reverse outputs.
    EXPECT_EQ(reverse_weight.r(), 0.0f);
    EXPECT_EQ(reverse_pdf, 0.0f);
    auto [a, av] = h.albedo(*n, wo, 0x7f);
    EXPECT_TRUE(av);
    EXPECT_EQ(a.r(), 0.0f);
    EXPECT_EQ(h.roughness(*n, 0).first, 1.0f);
    EXPECT_EQ(n->count_lobes(0x09), 1);
    EXPECT_EQ(n->count_lobes(0x67), 0);
}

TEST(bsdf_types, pool_placement_is_32_byte_aligned)
{
    sys::sample_pool pool;
    for (const type_row& row : all_types()) {
        const i_bsdf* b = row.place(pool, up, identity_frame());
        // Every placed type must start on a 32-byte boundary of the pool.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 32, 0u) << row.name;
    }
}

// ---- the sampling fold of the composites ---------------------------------------------------

namespace {

// The density with which the composite's radiance fold draws wi: each lobe that can reach
// wi's side with its share of the total selection weight over all lobes.
template <class... L>
double fold_density(const std::tuple<L...>& lobes, const float4& wo, const float4& wi, point_source& draw)
{
    using folds = lobe_folds<rgb_spec, L...>;
    // `selection_pass` fills one weight per lobe and returns their sum; `draw` supplies the points
    // for the glossy estimates.
    typename folds::weights_t w;
    const float total = folds::selection_pass(lobes, lobe::all, wo, w, draw);
    // A positive product means the same side, so transmission lobes are masked out; a zero product
    // (wi in the tangent plane) falls to the transmission side, as
    // `reflection_only_composites_reject_transmitted_pairs` requires.
    const int side = wo.z() * wi.z() > 0.0f ? lobe::all & ~lobe::transmission : lobe::all & ~lobe::reflection;
    rgb_spec value(0.0f);
    float pdf = 0.0f;
    // 1/total turns each lobe's weight into its share, so pdf is the mixture of the lobes'
    // densities.
    folds::eval_pass(lobes, side, wo, wi, w, 1.0f / total, value, pdf);
    return pdf;
}

template <class... L>
void expect_fold_matches_density(const std::string& name, const std::tuple<L...>& lobes, const float4& wo)
{
    // Separate seeds drive the sampled points, the estimates made while sampling and those made
    // for the density, so the density sees independent estimates.
    point_source u(101), draw(202), density_draw(303);
    const auto r = chi_square(
        [&](float4& wi) {
            const math::vec2f p = u();
            const fold_sample_t s = sample_lobes<rgb_spec>(sample_variant::radiance, lobes, lobe::all, wo, p, u.next(), draw);
            wi = s.wi;
            return s.valid;
        },
        [&](const float4& wi) { return fold_density(lobes, wo, wi, density_draw); }, 200000, 24, 24, 16);
    EXPECT_GT(r.p_value, 1e-3) << name << " chi² " << r.statistic << " dof " << r.dof;
}

} // namespace

TEST(bsdf_types, composite_sampling_fold_follows_the_mixture_density)
{
    // The glossy roughness values here are smaller than make_G's, and wo sits near the normal (cos
    // θ = 0.95).
    const lobe_D d{rgb_spec(0.5f, 0.4f, 0.3f, 0.0f), 0.6f};
    const lobe_G g{rgb_spec(1.0f), fresnel(inv_15), {0.08f, 0.05f}};
    const lobe_C c{rgb_spec(0.25f), fresnel(1.5f), {0.06f}};
    const lobe_M m{rgb_spec(0.8f), fresnel(inv_15), {0.1f}};
    const float4 wo = polar(0.95f, 0.3f);
    expect_fold_matches_density("D G", std::tuple{d, g}, wo);
    expect_fold_matches_density("D G - C", std::tuple{d, g, c}, wo);
    expect_fold_matches_density("- G M -", std::tuple{g, m}, wo);
    expect_fold_matches_density("D G M C", std::tuple{d, g, m, c}, wo);
}

TEST(bsdf_types, composite_pick_follows_the_selection_intervals)
{
    using folds = lobe_folds<rgb_spec, lobe_D, lobe_G, lobe_M>;
    // With total 4 the intervals are [0, 1), [1, 3) and [3, 4). The expectations treat x as a
    // fraction of the total: 0.3 maps to 1.2, which falls in lobe 1, and 0.9 maps to 3.6, which
    // falls in invalid lobe 2.
    folds::candidates_t c{};
    c[0].valid = true;
    c[0].selection = 1.0f;
    c[1].valid = true;
    c[1].selection = 2.0f;
    c[2].valid = false;  // a rough transmission that met total internal reflection
    c[2].selection = 1.0f;
    EXPECT_EQ(folds::pick(c, 4.0f, 0.0f), 0);
    EXPECT_EQ(folds::pick(c, 4.0f, 0.3f), 1);
    EXPECT_EQ(folds::pick(c, 4.0f, 0.9f), -1) << "x in the invalid lobe's interval takes no lobe";
    c[0].selection = 0.0f;  // a black diffuse lobe
    // Lobe 0's interval is now empty, so with total 3 lobe 1 spans [0, 2) and x = 0 lands in it.
    EXPECT_EQ(folds::pick(c, 3.0f, 0.0f), 1);
    c[1].valid = false;
    EXPECT_EQ(folds::pick(c, 3.0f, 0.5f), -1) << "a lobe of weight 0 is never picked";
    c[0].valid = false;
    EXPECT_EQ(folds::pick(c, 3.0f, 0.5f), -1);
}
