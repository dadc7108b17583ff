// The principled builder: which of the 48 types it places for given parameters, and the
// lobe fields it computes.
#include "bsdf/bsdf_types.h"
#include "bsdf/principled_builder.h"
#include "bsdf_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <typeindex>

using namespace VORTA_NS;
using namespace bsdf_test;

namespace {

// Used both as an index ratio for entering a denser medium and as the expected Fresnel index,
// since ((1 − 1/1.5)/(1 + 1/1.5))² = (0.3333/1.6667)² = 0.04.
constexpr float inv_15 = 1.0f / 1.5f;
const float4 up(0, 0, 1, 0);

// Each test gets a fresh pool and a default parameter set, changes some fields of e, then calls
// build.
struct builder : ::testing::Test {
    sys::sample_pool pool;
    principled_eval_t e;  // the defaults of a material without textures

    // The frame is set on every call because tests reset e with principled_eval_t{} between
    // builds; the normal is fixed to +z and floor is passed through as the roughness floor, left
    // at 0 outside the floor test.
    i_bsdf* build(float floor = 0.0f)
    {
        e.frame = identity_frame();
        return place_principled_bsdf(e, up, floor, pool);
    }
    // Returns null when the placed BSDF is not exactly of type T, so the tests assert non-null
    // before reading lobe fields.
    template <class T>
    const T* as(const i_bsdf* b)
    {
        return dynamic_cast<const T*>(b);
    }
};

} // namespace

TEST_F(builder, defaults_give_diffuse_and_glossy_base)
{
    const auto* b = as<composite_type<lobe_D, lobe_G>>(build());
    ASSERT_NE(b, nullptr);
    const auto& [d, g] = b->lobes;
    EXPECT_NEAR(d.reflectance.r(), 0.7f, 1e-6f);
    EXPECT_EQ(d.roughness, 0.5f);
    // With the default roughness 0.5 the expected glossy alpha is 0.5² = 0.25 on both axes.
    EXPECT_NEAR(g.distribution.alpha_x, 0.25f, 1e-6f);
    EXPECT_NEAR(g.distribution.alpha_y, 0.25f, 1e-6f);
    EXPECT_NEAR(g.fresnel.eta_rgb.g(), inv_15, 1e-5f) << "F0 0.04 from specular 0.5";
    // At head-on incidence the Fresnel term gives the 0.04 that the index 1/1.5 implies.
    EXPECT_NEAR(g.fresnel.eval(1.0f).r(), 0.04f, 1e-5f);
    EXPECT_EQ(g.tint.r(), 1.0f);
}

// Each row starts from the defaults and changes only what its lambda sets, so the expected type
// shows how that one change moves the choice of lobes.
TEST_F(builder, worked_choices)
{
    struct row {
        const char* name;
        std::function<void(principled_eval_t&)> set;
        std::type_index expected;
    };
    // The roughness rows fix the edges: 0.03 gives a glossy base and 0.0299 a specular one, 0.02
    // keeps a diffuse lobe while 0.01 drops it, and a NaN roughness ends in the same single
    // specular type as 0.
    const row rows[] = {
        {"smooth", [](auto& e) { e.roughness = 0.0f; }, typeid(single_type<lobe_S>)},
        {"nearly smooth", [](auto& e) { e.roughness = 0.02f; }, typeid(composite_type<lobe_D, lobe_S>)},
        {"roughness at the glossy edge", [](auto& e) { e.roughness = 0.03f; }, typeid(composite_type<lobe_D, lobe_G>)},
        {"just below it", [](auto& e) { e.roughness = 0.0299f; }, typeid(composite_type<lobe_D, lobe_S>)},
        {"diffuse needs roughness above 0.01", [](auto& e) { e.roughness = 0.01f; }, typeid(single_type<lobe_S>)},
        {"metal", [](auto& e) { e.metallic = 1.0f; }, typeid(single_type<lobe_G>)},
        {"clear, rough", [](auto& e) { e.opacity = 0.0f; }, typeid(composite_type<lobe_G, lobe_M>)},
        {"clear, smooth, same media", [](auto& e) { e.opacity = 0.0f; e.roughness = 0.0f; }, typeid(composite_type<lobe_S, lobe_P>)},
        {"clear, smooth, entering glass", [](auto& e) { e.opacity = 0.0f; e.roughness = 0.0f; e.eta = inv_15; },
         typeid(composite_type<lobe_S, lobe_T>)},
        {"frosted by transmission roughness", [](auto& e) { e.opacity = 0.0f; e.roughness = 0.0f; e.transmission_roughness = 0.5f; },
         typeid(composite_type<lobe_S, lobe_M>)},
        {"glossy coat", [](auto& e) { e.clearcoat = 1.0f; }, typeid(composite_type<lobe_D, lobe_G, lobe_C>)},
        {"smooth coat", [](auto& e) { e.clearcoat = 1.0f; e.clearcoat_roughness = 0.0f; }, typeid(composite_type<lobe_D, lobe_G, lobe_S>)},
        {"coat too weak", [](auto& e) { e.clearcoat = 1e-5f; }, typeid(composite_type<lobe_D, lobe_G>)},
        {"not a number roughness", [](auto& e) { e.roughness = std::numeric_limits<float>::quiet_NaN(); }, typeid(single_type<lobe_S>)},
    };
    for (const row& r : rows) {
        // The reset comes before set so no row sees fields changed by an earlier row.
        e = principled_eval_t{};
        r.set(e);
        const i_bsdf* b = build();
        // typeid on the dereferenced pointer yields the dynamic type of the placed BSDF, so build
        // must not return null here.
        EXPECT_EQ(std::type_index(typeid(*b)), r.expected) << r.name;
    }
}

// The first sweep covers 3·2·2·2·2·2·2 = 192 parameter sets and the second 2·2·2·2·2 = 32 with
// opacity 0.5; the dynamic types seen must equal the expected set exactly, in both directions.
TEST_F(builder, every_principled_type_is_reachable)
{
    std::set<std::type_index> seen;
    for (float roughness : {0.0f, 0.02f, 0.5f})
        for (float opacity : {1.0f, 0.0f})
            for (float transmission_roughness : {0.0f, 0.5f})
                for (float eta : {1.0f, inv_15})
                    for (float clearcoat : {0.0f, 1.0f})
                        for (float clearcoat_roughness : {0.0f, 0.5f})
                            for (float metallic : {0.0f, 1.0f}) {
                            // Reset per combination, so only the seven swept fields differ from
                            // the defaults.
                            e = principled_eval_t{};
                            e.metallic = metallic;
                            e.roughness = roughness;
                            e.opacity = opacity;
                            e.transmission_roughness = transmission_roughness;
                            e.eta = eta;
                            e.clearcoat = clearcoat;
                            e.clearcoat_roughness = clearcoat_roughness;
                            const i_bsdf* b = build();
                            seen.insert(typeid(*b));
                        }
    // Transparent yet diffuse: opacity 0.5 keeps both weights.
    for (float roughness : {0.02f, 0.5f})
        for (float transmission_roughness : {0.0f, 0.5f})
            for (float eta : {1.0f, inv_15})
                for (float clearcoat : {0.0f, 1.0f})
                    for (float clearcoat_roughness : {0.0f, 0.5f}) {
                        e = principled_eval_t{};
                        e.roughness = roughness;
                        // Opacity 0.5 is swept separately because 1 and 0 never yield a type that
                        // has both a diffuse lobe and a transmission lobe; roughness 0 is left out
                        // here.
                        e.opacity = 0.5f;
                        e.transmission_roughness = transmission_roughness;
                        e.eta = eta;
                        e.clearcoat = clearcoat;
                        e.clearcoat_roughness = clearcoat_roughness;
                        const i_bsdf* b = build();
                        seen.insert(typeid(*b));
                    }
    // A glossy base needs roughness >= 0.03, and then the transmission's own roughness
    // 1 − (1 − roughness)(1 − transmission_roughness) is at least as large, so a glossy base
    // never comes with a specular or straight transmission once the inputs are in [0, 1].
    std::set<std::type_index> expected;
// Each list macro calls this once per lobe list it holds, and each call adds that composite type
// to the expected set.
#define VORTA_TEST_EXPECT_COMPOSITE(...) expected.insert(typeid(composite_type<__VA_ARGS__>));
    VORTA_BSDF_DIFFUSE_GLOSSY(VORTA_TEST_EXPECT_COMPOSITE)
    VORTA_BSDF_DIFFUSE_SPECULAR(VORTA_TEST_EXPECT_COMPOSITE)
    VORTA_BSDF_GLOSSY_BASE(VORTA_TEST_EXPECT_COMPOSITE)
    VORTA_BSDF_SPECULAR_BASE(VORTA_TEST_EXPECT_COMPOSITE)
#undef VORTA_TEST_EXPECT_COMPOSITE
    expected.insert(typeid(single_type<lobe_G>));
    expected.insert(typeid(single_type<lobe_S>));
    // These twelve combine a glossy base with a T or P transmission lobe, which the note above
    // shows cannot be placed.
    for (auto t : {std::type_index(typeid(composite_type<lobe_G, lobe_T>)), std::type_index(typeid(composite_type<lobe_G, lobe_T, lobe_C>)),
                   std::type_index(typeid(composite_type<lobe_G, lobe_T, lobe_S>)), std::type_index(typeid(composite_type<lobe_G, lobe_P>)),
                   std::type_index(typeid(composite_type<lobe_G, lobe_P, lobe_C>)), std::type_index(typeid(composite_type<lobe_G, lobe_P, lobe_S>)),
                   std::type_index(typeid(composite_type<lobe_D, lobe_G, lobe_T>)), std::type_index(typeid(composite_type<lobe_D, lobe_G, lobe_T, lobe_C>)),
                   std::type_index(typeid(composite_type<lobe_D, lobe_G, lobe_T, lobe_S>)), std::type_index(typeid(composite_type<lobe_D, lobe_G, lobe_P>)),
                   std::type_index(typeid(composite_type<lobe_D, lobe_G, lobe_P, lobe_C>)), std::type_index(typeid(composite_type<lobe_D, lobe_G, lobe_P, lobe_S>))})
        expected.erase(t);
    // 36 is the size of the expected set after the removals; the two loops then require seen and
    // expected to match both ways.
    EXPECT_EQ(expected.size(), 36u);
    for (const auto& t : expected)
        EXPECT_TRUE(seen.count(t)) << t.name();
    for (const auto& t : seen)
        EXPECT_TRUE(expected.count(t)) << t.name();
}

// For a full metal the head-on Fresnel value reproduces the base colour channel by channel.
TEST_F(builder, metal_reflects_its_colour_head_on)
{
    e.metallic = 1.0f;
    e.basecolor = rgb_spec(0.9f, 0.5f, 0.2f, 0.0f);
    const auto* g = as<single_type<lobe_G>>(build());
    ASSERT_NE(g, nullptr);
    const rgb_spec f = g->lobe.fresnel.eval(1.0f);
    EXPECT_NEAR(f.r(), 0.9f, 1e-4f);
    EXPECT_NEAR(f.g(), 0.5f, 1e-4f);
    EXPECT_NEAR(f.b(), 0.2f, 1e-4f);

    // Crossing into a medium of another index the surface's own index takes over.
    e = principled_eval_t{};
    e.metallic = 1.0f;
    e.basecolor = rgb_spec(0.9f, 0.5f, 0.2f, 0.0f);
    // With eta not 1, the Fresnel index checked below is eta itself on the r and b channels rather
    // than a value formed from the colour.
    e.eta = inv_15;
    const auto* g2 = as<single_type<lobe_G>>(build());
    ASSERT_NE(g2, nullptr);
    EXPECT_NEAR(g2->lobe.fresnel.eta_rgb.r(), inv_15, 1e-6f);
    EXPECT_NEAR(g2->lobe.fresnel.eta_rgb.b(), inv_15, 1e-6f);
}

TEST_F(builder, roughness_floor_raises_only_glossy_lobes)
{
    e.roughness = 0.2f;
    // With floor 1.0 the glossy alpha is raised from 0.2² = 0.04 to 1, while the diffuse roughness
    // is checked still at 0.2.
    const auto* b = as<composite_type<lobe_D, lobe_G>>(build(1.0f));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::get<1>(b->lobes).distribution.alpha_x, 1.0f);
    EXPECT_EQ(std::get<0>(b->lobes).roughness, 0.2f) << "the diffuse lobe keeps the material's roughness";
    e = principled_eval_t{};
    e.roughness = 0.02f;
    EXPECT_NE((as<composite_type<lobe_D, lobe_S>>(build(1.0f))), nullptr) << "a delta base stays delta";

    e = principled_eval_t{};
    e.clearcoat = 1.0f;
    const auto* c = as<composite_type<lobe_D, lobe_G, lobe_C>>(build());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::get<2>(c->lobes).distribution.alpha, 0.001f) << "0.1·0.03² raised to the alpha floor";
    // With clearcoat 1 the coat's tint is expected at 0.25 and its Fresnel index at 1.5.
    EXPECT_NEAR(std::get<2>(c->lobes).tint.r(), 0.25f, 1e-7f);
    EXPECT_EQ(std::get<2>(c->lobes).fresnel.eta_rgb.r(), 1.5f);
}

TEST_F(builder, transmission_colour_and_black_base)
{
    e.opacity = 0.0f;
    e.roughness = 0.0f;
    e.basecolor = rgb_spec(0.2f, 0.4f, 0.8f, 0.0f);
    e.specular_tint = 1.0f;
    // Clear and smooth with the default index gives specular plus straight transmission; with
    // specular_tint 1 the transmission tint follows the base colour's blue 0.8.
    const auto* sp = as<composite_type<lobe_S, lobe_P>>(build());
    ASSERT_NE(sp, nullptr);
    EXPECT_NEAR(std::get<1>(sp->lobes).tint.b(), 0.8f, 1e-6f);

    e = principled_eval_t{};
    e.basecolor = rgb_spec(0.0f);
    // The builder writes back into e, which is why the test reads the raised base colour and the
    // tint from e after the call.
    const i_bsdf* b = build();
    EXPECT_FLOAT_EQ(e.tint.r(), 1.0f) << "a black base is raised to 1e-5 before the tint is formed";
    EXPECT_FLOAT_EQ(e.basecolor.g(), 1e-5f);
    EXPECT_EQ(std::type_index(typeid(*b)), std::type_index(typeid(single_type<lobe_G>)))
        << "its diffuse weight times luminance is not above 1e-5";
}

TEST_F(builder, anisotropy_rotates_the_tangent_about_the_normal)
{
    e.anisotropy = 0.5f;
    e.anisotropy_rotation = 0.25f;
    const auto* g = as<composite_type<lobe_D, lobe_G>>(build());
    ASSERT_NE(g, nullptr);
    // Rotation 0.25 is a quarter turn about +z: s goes from (1, 0, 0) to (0, 1, 0) and t to (−1,
    // 0, 0), and n stays on +z.
    EXPECT_NEAR(g->s.y(), 1.0f, 1e-5f) << "a quarter turn takes s to t";
    EXPECT_NEAR(g->t.x(), -1.0f, 1e-5f);
    EXPECT_NEAR(g->n.z(), 1.0f, 1e-6f);
    const auto& d = std::get<1>(g->lobes).distribution;
    // The expected ratio is 1/(1 − 0.45) = 1/0.55 ≈ 1.82, 0.45 being 0.9 times the anisotropy 0.5.
    EXPECT_NEAR(d.alpha_x / d.alpha_y, 1.0f / (1.0f - 0.45f), 1e-4f);
}

TEST_F(builder, out_of_range_inputs_are_clamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct row {
        const char* name;
        std::function<void(principled_eval_t&)> set;
    };
    // Each row pushes one or more inputs outside their range or to NaN or infinity, and the loop
    // below expects a usable BSDF anyway.
    const row rows[] = {
        {"specular far above 1", [](auto& e) { e.specular = 40.0f; }},
        {"bright metal", [](auto& e) { e.metallic = 1.0f; e.basecolor = rgb_spec(3.0f); }},
        {"negative index", [](auto& e) { e.eta = -1.5f; e.opacity = 0.0f; }},
        {"zero index", [](auto& e) { e.eta = 0.0f; e.opacity = 0.0f; e.roughness = 0.0f; }},
        {"index not a number", [=](auto& e) { e.eta = nan; e.opacity = 0.0f; }},
        {"colour not a number", [=](auto& e) { e.basecolor = rgb_spec(nan, 0.5f, inf, 0.0f); }},
        {"anisotropy beyond 1/0.9", [](auto& e) { e.anisotropy = 2.0f; }},
        {"roughness above 1", [](auto& e) { e.roughness = 7.0f; e.clearcoat = 1.0f; e.clearcoat_roughness = -3.0f; }},
        {"opacity not a number", [=](auto& e) { e.opacity = nan; e.metallic = inf; }},
    };
    test_sampler sampler;
    i_sampler_t* sp = &sampler;
    for (const row& r : rows) {
        e = principled_eval_t{};
        r.set(e);
        const i_bsdf* b = build();
        int finite_answers = 0;
        // 64 direction pairs are tried; wo's first polar argument runs from 0.2 to about 0.96 and
        // wi's alternates between 0.5 and −0.5 with index parity.
        for (int i = 0; i < 64; ++i) {
            const float4 wo = polar(0.2f + 0.012f * i, 0.1f * i), wi = polar(i % 2 ? 0.5f : -0.5f, 0.37f * i);
            const int mask = 0x7f;
            rgb_spec value;
            float pdf;
            bool valid;
            b->eval({&wo, &wi, &mask, &value, &pdf, &valid, &sp});
            // Invalid answers are allowed, but any valid one must have a finite value and pdf, and
            // at least one pair per row must be valid.
            if (valid) {
                ASSERT_TRUE(is_finite(value) && std::isfinite(pdf)) << r.name;
                ++finite_answers;
            }
        }
        EXPECT_GT(finite_answers, 0) << r.name;
    }
    e = principled_eval_t{};
    e.specular = 40.0f;
    // Rebuilt on its own, because the loop above checks only finiteness and not the index specular
    // 40 produces.
    const auto* g = as<composite_type<lobe_D, lobe_G>>(build());
    ASSERT_NE(g, nullptr);
    EXPECT_GT(std::get<1>(g->lobes).fresnel.eta_rgb.r(), 0.0f) << "F0 stays below 1, so the index stays above 0";
}
