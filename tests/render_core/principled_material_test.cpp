// The principled surface at a hit: the BSDF type it makes for representative parameters,
// the cut-out mask, what shadow rays see, the relative index from the path's media, and
// non-finite parameter values.
#include "base/material.h"
#include "bsdf/bsdf_types.h"
#include "bsdf/principled.h"
#include "bsdf_test_support.h"
#include "principled_fixture.h"
#include "ids.h"
#include "base/path_context.h"
#include "base/path_media.h"
#include "media/dielectric.h"
#include "media/vacuum.h"
#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <typeindex>

using namespace VORTA_NS;
using namespace bsdf_test;
using namespace principled_fixture;

namespace {

// Non-finite values for the tests on medium indices, masks and parameters.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

// A medium whose index is whatever the test says, NaN included.
struct odd_medium final : medium_t {
    // The precedence goes to medium_t; sample returns no phase function and transmittance does
    // nothing, so only ior matters here.
    odd_medium(float n, int precedence) : medium_t(precedence), index(n) {}
    float ior(const path_context_t&) override { return index; }
    i_phase* sample(medium_sample_query_t&) override { return nullptr; }
    void transmittance(medium_transmittance_query_t&) override {}
    float index;
};

// Each test gets a fresh pool, sampler, vacuum-rooted medium stack and path context.
struct principled : ::testing::Test {
    sys::sample_pool pool;
    test_sampler sampler;
    i_sampler_t* sampler_ptr = &sampler;
    plexo::iptr<i_medium_t> vacuum = vacuum_t::create(0);
    plexo::iptr<i_medium_t> glass = dielectric_t::create(1, 1.5f);
    path_media_t* media = path_media_t::create(pool, vacuum.get());
    // The fourth field is the roughness floor (set later as ctx.roughness_floor), 0 here.
    path_context_t ctx{&pool, media, &sampler, 0.0f};
    surface_record_t hit = tilted_hit();
    RTCRay ray{};
    // hit.material is a raw pointer, so this member keeps the material alive.
    plexo::iptr<i_material_t> material;  // holds the hit's medium

    // A hit whose frame is not the world's axes, so that a frame copied from the wrong place shows.
    static surface_record_t tilted_hit()
    {
        surface_record_t h = texture_fixtures::hit_at(0.25f, 0.25f);
        // ng = (0, 0.6, 0.8) is already unit length. s = (1, 0, 0) is perpendicular to it because
        // ns.x is 0, and t = ns × s = (0, 0.8, −0.6).
        h.ng = dir(0.0f, 0.6f, 0.8f);
        h.ns = h.ng;
        h.s = float4(1, 0, 0, 0);
        h.t = simd::cross3(h.ns, h.s);
        return h;
    }

    plexo::iptr<i_surface_scattering_t> make(const principled_params_t& p,
                                             const plexo::iptr<i_medium_t>& behind = nullptr)
    {
        plexo::iptr<i_surface_scattering_t> s;
        principled_t::create(s, p);
        // The old material is released before the new one is made, and hit.material is pointed at
        // the new one; the material's medium is behind, or vacuum when none is given.
        material.reset();
        material_t::create(material, s, s, nullptr, behind ? behind : vacuum, nullptr, nullptr);
        hit.material = material.get();
        return s;
    }
    plexo::iptr<i_surface_scattering_t> make_with(const std::function<void(principled_params_t&)>& edit,
                                                  const plexo::iptr<i_medium_t>& behind = nullptr)
    {
        // Each case starts from the full default record and changes only what the edit touches.
        principled_params_t p = defaults();
        edit(p);
        return make(p, behind);
    }

    // The value and validity of a straight pass through the surface, as a shadow ray asks.
    bool passes(const i_bsdf* b, rgb_spec& value)
    {
        // wo and wi both lie along the geometric normal, on opposite sides: a ray going straight
        // through the surface.
        const float4 wo = -hit.ng, wi = hit.ng;
        const int mask = 0x42;
        float pdf = 0;
        bool valid = false;
        b->eval({&wo, &wi, &mask, &value, &pdf, &valid, &sampler_ptr});
        return valid;
    }
};

template <class T>
bool is(const i_bsdf* b)
{
    // Only an exact dynamic type counts: a derived type or a null pointer gives false.
    return b && std::type_index(typeid(*b)) == std::type_index(typeid(T));
}

} // namespace

TEST_F(principled, create_holds_one_reference_per_parameter_until_destroyed)
{
    principled_params_t p = defaults();
    // Reads the reference count as the value release returns after a matching add_ref.
    const auto count = [](plexo::i_unknown_t* o) {
        o->add_ref();
        return o->release();
    };
    const long roughness_before = count(p.roughness.get()), normal_before = count(p.normal.get());
    plexo::iptr<i_surface_scattering_t> s;
    principled_t::create(s, p);
    EXPECT_EQ(count(s.get()), 1);
    EXPECT_EQ(count(p.roughness.get()), roughness_before + 1);
    // defaults() sets clearcoat_normal to the same object as normal.
    EXPECT_EQ(count(p.normal.get()), normal_before + 2) << "held as normal and as clear-coat normal";
    // Once in p and once in s.
    EXPECT_EQ(count(p.transmission_roughness.get()), 2);
    s.reset();
    EXPECT_EQ(count(p.roughness.get()), roughness_before);
    EXPECT_EQ(count(p.normal.get()), normal_before);
    EXPECT_EQ(count(p.transmission_roughness.get()), 1);
}

TEST_F(principled, chosen_type_for_representative_parameters)
{
    struct row {
        const char* name;
        std::function<void(principled_params_t&)> edit;
        bool behind_glass;  // the hit's material has glass behind it: the path enters glass
        std::type_index expected;
    };
    const auto none = [](principled_params_t&) {};
    const row rows[] = {
        {"defaults", none, false, typeid(composite_type<lobe_D, lobe_G>)},
        {"mirror", [](auto& p) { p.roughness = numeric(0.0f); }, false, typeid(single_type<lobe_S>)},
        {"rough metal", [](auto& p) { p.metallic = numeric(1.0f); }, false, typeid(single_type<lobe_G>)},
        {"frosted glass", [](auto& p) { p.opacity = numeric(0.0f); }, true, typeid(composite_type<lobe_G, lobe_M>)},
        {"clear film between equal media", [](auto& p) { p.opacity = numeric(0.0f); p.roughness = numeric(0.0f); },
         false, typeid(composite_type<lobe_S, lobe_P>)},
        {"clear glass", [](auto& p) { p.opacity = numeric(0.0f); p.roughness = numeric(0.0f); }, true,
         typeid(composite_type<lobe_S, lobe_T>)},
        {"lacquered", [](auto& p) { p.clearcoat = numeric(1.0f); }, false, typeid(composite_type<lobe_D, lobe_G, lobe_C>)},
        {"lacquered glass, smooth coat",
         [](auto& p) {
             p.opacity = numeric(0.0f);
             p.roughness = numeric(0.0f);
             p.clearcoat = numeric(1.0f);
             p.clearcoat_roughness = numeric(0.0f);
         },
         true, typeid(composite_type<lobe_S, lobe_T, lobe_S>)},
        {"half transparent plastic", [](auto& p) { p.opacity = numeric(0.5f); }, false,
         typeid(composite_type<lobe_D, lobe_G, lobe_M>)},
    };
    for (const row& r : rows) {
        // behind_glass makes glass the material's medium, so the path enters glass at this hit.
        auto s = make_with(r.edit, r.behind_glass ? glass : nullptr);
        const i_bsdf* b = s->make_bsdf(ray, hit, ctx);
        EXPECT_EQ(std::type_index(typeid(*b)), r.expected) << r.name;
        // movemask & 7 compares x, y and z only, ignoring w.
        EXPECT_EQ(simd::movemask(*b->shading_normal() == hit.ns) & 7, 7) << r.name << ": frame from the hit";
        EXPECT_EQ(simd::movemask(*b->geometric_normal() == hit.ng) & 7, 7) << r.name;
    }
}

TEST_F(principled, clear_glass_refracts_with_the_index_of_the_crossing)
{
    const auto clear = [](principled_params_t& p) {
        p.opacity = numeric(0.0f);
        p.roughness = numeric(0.0f);
    };
    auto s = make_with(clear, glass);
    using glass_bsdf = composite_type<lobe_S, lobe_T>;
    // dynamic_cast gives null if the BSDF is of any other type, which the assertion catches.
    const auto* entering = dynamic_cast<const glass_bsdf*>(s->make_bsdf(ray, hit, ctx));
    ASSERT_NE(entering, nullptr);
    // From vacuum (1) into glass (1.5), the relative index is 1/1.5.
    EXPECT_NEAR(std::get<1>(entering->lobes).fresnel.eta, 1.0f / 1.5f, 1e-5f);

    toggle_medium(media->top(), material.get(), glass.get());  // now inside the glass
    // With the material toggled onto the stack the path is inside the glass, so leaving it gives
    // 1.5/1.
    const auto* leaving = dynamic_cast<const glass_bsdf*>(s->make_bsdf(ray, hit, ctx));
    ASSERT_NE(leaving, nullptr);
    EXPECT_NEAR(std::get<1>(leaving->lobes).fresnel.eta, 1.5f, 1e-5f);
}

TEST_F(principled, relative_index_from_the_medium_stack)
{
    // dielectric_t::create takes the precedence first: water 0 against glass 1. The NaN medium has
    // precedence 20.
    plexo::iptr<i_medium_t> water = dielectric_t::create(0, 1.33f);  // lower precedence than glass
    plexo::iptr<i_medium_t> nan_index(new odd_medium(nan_value, 20));
    // Only the addresses of these ints are used, as distinct object keys for toggle_medium.
    const int glass_box = 1, water_tank = 2;
    struct row {
        const char* name;
        std::vector<std::pair<const void*, i_medium_t*>> inside;  // toggled in, in order
        const plexo::iptr<i_medium_t>* behind;                     // the hit material's medium
        bool with_media;
        float expected;
    };
    // For example, with water then glass on the stack, a glass hit leaves glass into water:
    // 1.5/1.33. Inside glass, a water hit of lower precedence changes nothing, giving 1. A missing
    // stack or a NaN index falls back to 1.
    const row rows[] = {
        {"vacuum into glass", {}, &glass, true, 1.0f / 1.5f},
        {"glass out into vacuum", {{&glass_box, glass.get()}}, &glass, true, 1.5f},
        {"glass into water of lower precedence", {{&glass_box, glass.get()}}, &water, true, 1.0f},
        {"water into glass of higher precedence", {{&water_tank, water.get()}}, &glass, true, 1.33f / 1.5f},
        {"leaving glass into the water around it",
         {{&water_tank, water.get()}, {&glass_box, glass.get()}}, &glass, true, 1.5f / 1.33f},
        {"vacuum behind vacuum", {}, &vacuum, true, 1.0f},
        {"no medium stack", {}, &glass, false, 1.0f},
        {"an index that is not a number", {}, &nan_index, true, 1.0f},
    };
    for (const row& r : rows) {
        // Every row starts from a fresh stack in the same pool, holding vacuum alone.
        path_media_t* m = path_media_t::create(pool, vacuum.get());
        for (const auto& [object, medium] : r.inside)
            toggle_medium(m->top(), object, medium);
        make(defaults(), *r.behind);
        path_context_t c{&pool, r.with_media ? m : nullptr, &sampler, 0.0f};
        EXPECT_NEAR(relative_ior(c, hit), r.expected, 2e-5f) << r.name;
    }
    hit.material = nullptr;
    // The context's own stack, but with no material on the hit.
    EXPECT_EQ(relative_ior(ctx, hit), 1.0f) << "a hit without a material";
}

TEST_F(principled, mask_below_threshold_cuts_the_surface_away)
{
    struct row {
        const char* name;
        float mask, threshold;
        bool cut;
    };
    // A cut needs mask < threshold strictly, so equal values keep the surface. A NaN on either
    // side makes the comparison false and keeps it.
    const row rows[] = {
        {"defaults", 1.0f, 0.1f, false},
        {"below the threshold", 0.05f, 0.1f, true},
        {"equal values keep the surface", 0.3f, 0.3f, false},
        {"a mask that is not a number keeps it", nan_value, 0.1f, false},
        {"a threshold that is not a number keeps it", 0.0f, nan_value, false},
    };
    for (const row& r : rows) {
        // A metal, so that a kept surface is never mistaken for a pass-through.
        auto s = make_with([&](auto& p) {
            p.mask = numeric(r.mask);
            p.mask_threshold = numeric(r.threshold);
            p.metallic = numeric(1.0f);
        });
        // The shading BSDF and the shadow BSDF must agree on the cut.
        for (const i_bsdf* b : {s->make_bsdf(ray, hit, ctx), s->make_shadow_bsdf(ray, hit, ctx)}) {
            EXPECT_EQ(is<single_type<lobe_P>>(b), r.cut) << r.name;
            rgb_spec value;
            EXPECT_EQ(passes(b, value), r.cut) << r.name;
            if (r.cut) {
                EXPECT_EQ(value.r(), 1.0f) << r.name << ": a cut passes light untinted";
            }
        }
    }
}

TEST_F(principled, mask_is_unfiltered_for_shading_and_filtered_for_shadows)
{
    using namespace texture_fixtures;
    using boost::gil::gray8_pixel_t;
    // The finest level says "cut" (0), the coarse one "keep" (1).
    gilext::tiled_levels_t levels{uniform<gray8_pixel_t>(2, 2, gray8_pixel_t(0)),
                                  uniform<gray8_pixel_t>(1, 1, gray8_pixel_t(255))};
    auto mask = ask<i_surface_numeric_t>(image_texture(levels), iid_surface_numeric);
    auto s = make_with([&](auto& p) { p.mask = mask; });
    hit.duv_dxy = float4(4.0f);  // a wide footprint: filtered lookups read the coarse level

    // The shading BSDF reads the finest level, where the mask is 0, and is cut. The shadow BSDF
    // reads the coarse level, keeps the opaque surface and gets the single Lambert lobe seen for
    // blocked smooth shadows.
    EXPECT_TRUE(is<single_type<lobe_P>>(s->make_bsdf(ray, hit, ctx)));
    EXPECT_TRUE(is<single_type<lobe_lambert>>(s->make_shadow_bsdf(ray, hit, ctx)));
    EXPECT_EQ(simd::movemask(hit.duv_dxy == float4(4.0f)), 0xf) << "the hit's footprint is left as it was";
}

TEST_F(principled, shadow_rays_pass_only_where_nothing_refracts)
{
    struct row {
        const char* name;
        float opacity, roughness;
        bool behind_glass;
        float transmitted;  // < 0: blocked
    };
    // For a smooth film between equal media, transmitted = 1 − opacity, so 0.99 gives 0.01, while
    // 0.9995 already counts as opaque. Glass behind the surface refracts, and a rough film
    // scatters, so neither lets a straight shadow ray through.
    const row rows[] = {
        {"opaque", 1.0f, 0.0f, false, -1.0f},
        {"just above the opaque bound", 0.9995f, 0.0f, false, -1.0f},
        {"clear film", 0.0f, 0.0f, false, 1.0f},
        {"half transparent film", 0.5f, 0.0f, false, 0.5f},
        {"mostly opaque", 0.99f, 0.0f, false, 0.01f},
        {"clear glass", 0.0f, 0.0f, true, -1.0f},
        {"frosted film scatters, nothing passes straight", 0.0f, 0.5f, false, -1.0f},
    };
    for (const row& r : rows) {
        auto s = make_with(
            [&](auto& p) {
                p.opacity = numeric(r.opacity);
                p.roughness = numeric(r.roughness);
            },
            r.behind_glass ? glass : nullptr);
        const i_bsdf* b = s->make_shadow_bsdf(ray, hit, ctx);
        rgb_spec value;
        const bool valid = passes(b, value);
        EXPECT_EQ(valid, r.transmitted >= 0) << r.name;
        if (valid && r.transmitted >= 0) {
            // Only the green channel is checked; defaults() sets a grey base colour.
            EXPECT_NEAR(value.g(), r.transmitted, 2e-4f) << r.name;
        }
        // Blocked smooth cases give a single Lambert lobe for shadow rays.
        if (r.transmitted < 0 && r.roughness == 0.0f) {
            EXPECT_TRUE(is<single_type<lobe_lambert>>(b)) << r.name;
        }
    }
}

TEST_F(principled, non_finite_parameters_give_a_usable_bsdf)
{
    auto s = make_with([](principled_params_t& p) {
        p.basecolor = colour(inf_value, nan_value, -1.0f);
        p.metallic = numeric(nan_value);
        p.specular = numeric(inf_value);
        p.roughness = numeric(nan_value);
        p.anisotropy = numeric(inf_value);
        p.anisotropy_rotation = numeric(nan_value);
        p.clearcoat = numeric(nan_value);
        p.clearcoat_roughness = numeric(-inf_value);
        p.opacity = numeric(nan_value);
        p.transmission_roughness = numeric(inf_value);
    });
    // The roughness floor from the path is non-finite too.
    ctx.roughness_floor = nan_value;
    for (const i_bsdf* b : {s->make_bsdf(ray, hit, ctx), s->make_shadow_bsdf(ray, hit, ctx)}) {
        ASSERT_NE(b, nullptr);
        // Read through the bsdf base to reach the frame vectors s, t and n.
        const auto* head = static_cast<const bsdf*>(b);
        for (const float4& v : {head->s, head->t, head->n})
            EXPECT_TRUE(std::isfinite(simd::dot3(v, v))) << "frame";
        point_source points(3);
        for (int i = 0; i < 64; ++i) {
            // wo is the shading normal plus a direction from polar(), normalised, with the first
            // argument spread over [−1, 1] and the angle over a full turn.
            const float4 wo = simd::normalize3(hit.ns + polar(2.0f * points.next() - 1.0f, 6.2831855f * points.next()));
            const math::vec2f u = points();
            const float u_lobe = points.next();
            const int mask = 0x7f;
            bsdf_sample_t sample{};
            rgb_spec weight;
            int lobe = 0;
            bsdf_frame_t frame;
            float roughness = 0;
            bool valid = false;
            b->sample({&wo, &u, &u_lobe, &mask, &sample, &weight, &lobe, &frame, &roughness, &valid, &sampler_ptr,
                       nullptr, nullptr});
            // Only valid samples need finite results; a dropped sample is allowed.
            if (!valid)
                continue;
            EXPECT_TRUE(std::isfinite(weight.r() + weight.g() + weight.b())) << i;
            EXPECT_TRUE(std::isfinite(sample.pdf)) << i;
            rgb_spec value;
            float pdf = 0;
            // valid is reused, so it now reports the evaluation.
            b->eval({&wo, &sample.wi, &mask, &value, &pdf, &valid, &sampler_ptr});
            if (valid) {
                EXPECT_TRUE(std::isfinite(value.r() + value.g() + value.b() + pdf)) << i;
            }
        }
    }
}

TEST_F(principled, without_parameter_objects_the_defaults_stand)
{
    // A record with empty entries (only the translation fills them): the hit's own frame
    // and the record's defaults, the same type as the full default record gives.
    auto s = make(principled_params_t{});
    const i_bsdf* b = s->make_bsdf(ray, hit, ctx);
    EXPECT_TRUE((is<composite_type<lobe_D, lobe_G>>(b)));
    EXPECT_EQ(simd::movemask(*b->shading_normal() == hit.ns) & 7, 7);
    EXPECT_TRUE(is<single_type<lobe_lambert>>(s->make_shadow_bsdf(ray, hit, ctx)));
}
