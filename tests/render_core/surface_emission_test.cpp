// Surface emission: the null emission, and the hemispherical emission's power, mask gate
// and directional lookup (the leaving direction in the hit's shading frame).
#include "base/surface_record.h"
#include "ids.h"
#include "base/path_context.h"
#include "surface/hemi_emission.h"
#include "surface/null_emission.h"
#include "bsdf/surface_queries.h"
#include "textures/texture_queries.h"
#include "support/ref_counted.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace VORTA_NS;

namespace {

// Used for rows where a direction, mask or threshold is not a number.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// A texture whose answers the test sets, and which remembers how it was asked.
class probe_texture_t final
    : public test_support::ref_counted<i_2d_spectrum_t, i_surface_spectrum_t, i_surface_numeric_t> {
public:
    // i_2d_spectrum is answered only while has_mean is set, which lets a test present a colour
    // with no mean; the unknown interface is answered through the numeric facet.
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == iid_2d_spectrum && has_mean)
            return plexo::answer(out, static_cast<i_2d_spectrum_t*>(this));
        if (iid == iid_surface_spectrum)
            return plexo::answer(out, static_cast<i_surface_spectrum_t*>(this));
        if (iid == iid_surface_numeric || iid == plexo::iid_unknown)
            return plexo::answer(out, static_cast<i_surface_numeric_t*>(this));
        return false;
    }

    float mean() override { return mean_value; }
    // The 2-D lookup records uv, footprint and context, then writes directional(uv), so the answer
    // can depend on direction.
    void lookup_spectrum(const tex2d_ref_query_t& q) override
    {
        uv = {q.uv[0], q.uv[1]};
        footprint = float4::load(q.footprint);
        context = q.context;
        directional(uv).store(q.value);
    }
    // The surface lookups record the hit's duv_dxy as their footprint and return the constant
    // value.
    void evaluate_spectrum(const tex_surface_query_t& q) override
    {
        footprint = q.hit->duv_dxy;
        context = q.context;
        value.store(q.value);
    }
    void evaluate_numeric(const tex_surface_query_t& q) override
    {
        // The numeric answer is the first lane of value.
        footprint = q.hit->duv_dxy;
        *q.value = value.x();
    }

    float4 value{1.0f};
    float mean_value = 1.0f;
    bool has_mean = true;
    std::function<float4(const math::vec2f&)> directional = [](const math::vec2f&) { return float4(1.0f); };
    // Sentinels of −1 and null show when a lookup was never made.
    math::vec2f uv{-1.0f, -1.0f};
    float4 footprint{-1.0f};
    path_context_t* context = nullptr;
};

struct hemi : ::testing::Test {
    // Raw pointers are kept to set each probe's answers and read what it was asked.
    probe_texture_t* power = new probe_texture_t;
    probe_texture_t* colour = new probe_texture_t;
    probe_texture_t* mask = new probe_texture_t;
    probe_texture_t* threshold = new probe_texture_t;
    plexo::iptr<i_surface_emission_t> emission =
        plexo::iptr<i_surface_emission_t>::query(hemi_emission_t::create(plexo::iptr<i_2d_spectrum_t>(power),
                                                                         plexo::iptr<i_surface_spectrum_t>(colour),
                                                                         plexo::iptr<i_surface_numeric_t>(mask),
                                                                         plexo::iptr<i_surface_numeric_t>(threshold)),
                                                 iid_surface_emission);
    surface_record_t hit = skewed_hit();
    path_context_t shading_context;
    path_context_t* context = &shading_context;  // handed on to the textures

    hemi()
    {
        // Mask 1 above threshold 0.1 keeps the gate open unless a test changes them.
        mask->value = float4(1.0f);
        threshold->value = float4(0.1f);
    }

    // A frame that is not symmetric: s = z, t = x, n = y.
    static surface_record_t skewed_hit()
    {
        // With s = z, t = x and n = y, a world direction d has local coordinates (d.z, d.x, d.y),
        // so swapped axes cannot cancel; duv_dxy differs in every lane so footprints can be told
        // apart.
        surface_record_t h;
        h.s = float4(0, 0, 1, 0);
        h.t = float4(1, 0, 0, 0);
        h.ns = h.ng = float4(0, 1, 0, 0);
        h.duv_dxy = float4(0.5f, 0.25f, 0.125f, 0.0625f);
        return h;
    }

    float4 emit(const float4& direction)
    {
        // Radiance is preset to −7 so lanes the emission leaves unwritten stand out.
        rgb_spec radiance(-7.0f);
        emission_query_t q{&hit, &direction, &radiance, context};
        emission->emit(q);
        return radiance.v;
    }
};

// True only when all four lanes compare equal (movemask 0xf); a NaN lane never compares equal.
bool same(const float4& a, const float4& b) { return simd::movemask(a == b) == 0xf; }

} // namespace

TEST(null_emission, emits_nothing_and_has_no_power)
{
    auto param = null_emission_t::create();
    auto emission = plexo::iptr<i_surface_emission_t>::query(param, iid_surface_emission);
    ASSERT_TRUE(emission);
    EXPECT_EQ(emission->power(), 0.0f);
    surface_record_t hit;
    const float4 direction(0, 0, 1, 0);
    rgb_spec radiance(5.0f);
    emission_query_t q{&hit, &direction, &radiance, nullptr};
    emission->emit(q);
    // The preset 5 must be overwritten with 0 in every lane.
    EXPECT_TRUE(same(radiance.v, float4(0.0f))) << "all four lanes";

    EXPECT_TRUE(plexo::iptr<i_param_t>::query(emission, iid_param));
    EXPECT_TRUE(plexo::iptr<plexo::i_unknown_t>::query(emission, plexo::iid_unknown));
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(emission, iid_medium));
}

TEST(hemi_emission_lookup, direction_to_power_texture_coordinates)
{
    const float below_one = std::nextafter(1.0f, 0.0f);
    struct row {
        const char* name;
        float4 local;
        float u, v;
    };
    const row rows[] = {
        {"along n", float4(0, 0, 1, 0), 0.0f, 1.0f},
        {"against n", float4(0, 0, -1, 0), 0.0f, 0.0f},
        {"along s", float4(1, 0, 0, 0), 0.0f, 0.5f},
        {"along t", float4(0, 1, 0, 0), 0.25f, 0.5f},
        {"against s", float4(-1, 0, 0, 0), 0.5f, 0.5f},
        {"against t", float4(0, -1, 0, 0), 0.75f, 0.5f},
        {"past the pole", float4(0, 0, 1.5f, 0), 0.0f, 1.0f},
        {"past the other pole", float4(0, 0, -3.0f, 0), 0.0f, 0.0f},
        {"not a number reads the top", float4(0, 0, nan_value, 0), 0.0f, 1.0f},
    };
    for (const row& r : rows) {
        // u is the azimuth in the s–t plane as a fraction of a turn, and v runs from 0 against n
        // through 0.5 on the horizon to 1 along n; values past a pole clamp, and NaN reads v = 1.
        const math::vec2f uv = emission_lookup_uv(r.local);
        EXPECT_NEAR(uv.x, r.u, 1e-6f) << r.name;
        EXPECT_NEAR(uv.y, r.v, 1e-6f) << r.name;
    }
    // atan2 slightly below zero wraps to u just under 1 and must stay strictly below 1.
    const math::vec2f just_below = emission_lookup_uv(float4(1, -1e-4f, 0, 0));
    EXPECT_LT(just_below.x, 1.0f);
    EXPECT_GT(just_below.x, 0.9999f) << "just below the s axis wraps to u near 1";
    EXPECT_LE(just_below.x, below_one);
}

TEST_F(hemi, looks_up_the_direction_in_the_hits_frame)
{
    // (d·s, d·t, d·n) for s = z, t = x, n = y.
    struct row {
        const char* name;
        float4 world;
        float u, v;
    };
    const row rows[] = {
        {"along n", float4(0, 1, 0, 0), 0.0f, 1.0f},
        {"along s", float4(0, 0, 1, 0), 0.0f, 0.5f},
        {"along t", float4(1, 0, 0, 0), 0.25f, 0.5f},
        {"against s", float4(0, 0, -1, 0), 0.5f, 0.5f},
        {"against n", float4(0, -1, 0, 0), 0.0f, 0.0f},
    };
    for (const row& r : rows) {
        // World (1, 0, 0) lies along t, so u = 0.25; the power texture must see zero footprint and
        // the caller's context.
        emit(r.world);
        EXPECT_NEAR(power->uv.x, r.u, 1e-6f) << r.name;
        EXPECT_NEAR(power->uv.y, r.v, 1e-6f) << r.name;
        EXPECT_TRUE(same(power->footprint, float4(0.0f))) << r.name << ": the power texture is read unfiltered";
        EXPECT_EQ(power->context, context) << r.name;
    }
}

TEST_F(hemi, a_power_texture_lit_above_the_horizon_emits_on_the_front_only)
{
    // Power is 1 only where v ≥ 0.5, so a direction with cos_n > 0 emits colour·1 and one with
    // cos_n < 0 emits 0; green is 3 in front.
    power->directional = [](const math::vec2f& uv) { return uv.y >= 0.5f ? float4(1.0f) : float4(0.0f); };
    colour->value = float4(2.0f, 3.0f, 4.0f, 1.0f);
    for (float cos_n : {1.0f, 0.7f, 0.1f, -0.1f, -0.7f, -1.0f}) {
        const float sin_n = std::sqrt(1.0f - cos_n * cos_n);
        const float4 d = simd::normalize3(hit.ns * cos_n + hit.s * (0.6f * sin_n) + hit.t * (0.8f * sin_n));
        const float4 l = emit(d);
        EXPECT_EQ(l.y(), cos_n > 0 ? 3.0f : 0.0f) << cos_n;
    }
}

TEST_F(hemi, radiance_is_colour_times_power_per_lane)
{
    colour->value = float4(1.0f, 2.0f, 3.0f, 4.0f);
    power->directional = [](const math::vec2f&) { return float4(0.5f, 0.25f, 2.0f, 1.0f); };
    // Per lane, (1, 2, 3, 4)·(0.5, 0.25, 2, 1) = (0.5, 0.5, 6, 4).
    EXPECT_TRUE(same(emit(hit.ns), float4(0.5f, 0.5f, 6.0f, 4.0f)));
    EXPECT_TRUE(same(colour->footprint, hit.duv_dxy)) << "the colour uses the hit's footprint";
    EXPECT_EQ(colour->context, context);
}

TEST_F(hemi, mask_gate)
{
    colour->value = float4(1.0f);
    struct row {
        const char* name;
        float mask, threshold;
        bool emits;
    };
    // These rows require emission unless the threshold exceeds the mask, with equal values and NaN
    // on either side emitting.
    const row rows[] = {
        {"mask above threshold", 0.5f, 0.1f, true},
        {"threshold above mask", 0.5f, 0.6f, false},
        {"equal values emit", 0.3f, 0.3f, true},
        {"a mask that is not a number emits", nan_value, 0.3f, true},
        {"a threshold that is not a number emits", 0.0f, nan_value, true},
    };
    const float4 saved = hit.duv_dxy;
    for (const row& r : rows) {
        mask->value = float4(r.mask);
        threshold->value = float4(r.threshold);
        const float4 l = emit(hit.ns);
        EXPECT_TRUE(same(l, r.emits ? float4(1.0f) : float4(0.0f))) << r.name;
        // The mask is read with zero footprint and the threshold with the hit's, and the hit's
        // duv_dxy must be unchanged afterwards.
        EXPECT_TRUE(same(mask->footprint, float4(0.0f))) << r.name << ": the mask at its finest detail";
        EXPECT_TRUE(same(threshold->footprint, saved)) << r.name << ": the threshold with the hit's footprint";
        EXPECT_TRUE(same(hit.duv_dxy, saved)) << r.name << ": the hit is left as it was";
    }
}

TEST_F(hemi, power_is_the_product_of_the_means)
{
    power->mean_value = 2.0f;
    colour->mean_value = 0.5f;
    // 2·0.5 = 1.
    EXPECT_EQ(emission->power(), 1.0f);
    colour->mean_value = 0.0f;
    EXPECT_EQ(emission->power(), 0.0f) << "a black colour emits nothing however bright the power";
    colour->mean_value = 0.5f;
    // Without i_2d_spectrum the colour has no mean and power falls to zero.
    colour->has_mean = false;
    EXPECT_EQ(emission->power(), 0.0f) << "a colour without a mean counts as black";
}

TEST_F(hemi, answers_the_emission_and_parameter_interfaces)
{
    EXPECT_TRUE(emission);
    EXPECT_TRUE(plexo::iptr<i_param_t>::query(emission, iid_param));
    // The emission must not also answer as a numeric texture.
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(emission, iid_surface_numeric));
}
