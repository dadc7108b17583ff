// Evaluating a principled surface's parameter objects at a hit, with constant textures.
#include "base/surface_record.h"
#include "bsdf/bsdf_types.h"
#include "bsdf/principled_params.h"
#include "bsdf_test_support.h"
#include "ids.h"
#include "textures/color.h"
#include "textures/float_texture.h"

#include <gtest/gtest.h>

using namespace VORTA_NS;
using namespace bsdf_test;

namespace {

// Creates a float_t parameter holding v and queries it for interface I; the result is null if the
// object does not answer iid, which the later ASSERT catches for the fields it names.
template <class I>
plexo::iptr<I> constant(float v, const plexo::guid_t& iid)
{
    plexo::iptr<i_param_t> t;
    VORTA_NS::float_t::create(t, v);
    return plexo::iptr<I>::query(t, iid);
}

plexo::iptr<i_surface_spectrum_t> colour(float r, float g, float b)
{
    plexo::iptr<i_param_t> t;
    // The colour is created with alpha 1 in the fourth channel.
    color_t::create(t, simd::float4(r, g, b, 1.0f));
    return plexo::iptr<i_surface_spectrum_t>::query(t, iid_surface_spectrum);
}

} // namespace

TEST(principled_params, evaluated_values_reach_the_builder)
{
    principled_params_t p;
    auto num = [](float v) { return constant<i_surface_numeric_t>(v, iid_surface_numeric); };
    p.basecolor = colour(0.2f, 0.4f, 0.6f);
    p.metallic = num(0.0f);
    p.anisotropy = num(0.0f);
    p.anisotropy_rotation = num(0.0f);
    p.roughness = num(0.02f);
    p.transmission_roughness = num(0.0f);
    p.specular = num(0.5f);
    p.specular_tint = num(0.0f);
    p.clearcoat = num(1.0f);
    p.clearcoat_roughness = num(0.4f);
    p.mask = num(0.05f);
    p.mask_threshold = num(0.1f);
    p.opacity = num(0.25f);
    ASSERT_TRUE(p.basecolor && p.roughness && p.opacity);

    surface_record_t hit;
    principled_eval_t e;
    // e.hit has to point at a record before the evaluate calls, since they evaluate the parameters
    // at that hit.
    e.hit = &hit;
    // Mask, opacity and lobe parameters are evaluated in three separate calls, each filling its
    // own fields of e, and the checks after each call show which fields it filled.
    evaluate_mask(p, e);
    EXPECT_FLOAT_EQ(e.mask, 0.05f);
    EXPECT_FLOAT_EQ(e.mask_threshold, 0.1f);
    evaluate_opacity(p, e);
    EXPECT_FLOAT_EQ(e.opacity, 0.25f);
    evaluate_lobe_params(p, e);
    EXPECT_FLOAT_EQ(e.basecolor.g(), 0.4f);
    EXPECT_FLOAT_EQ(e.roughness, 0.02f);
    EXPECT_FLOAT_EQ(e.clearcoat_roughness, 0.4f);

    sys::sample_pool pool;
    // The frame is set by hand because the evaluate calls are not used to fill it here.
    e.frame = identity_frame();
    const i_bsdf* b = place_principled_bsdf(e, float4(0, 0, 1, 0), 0.0f, pool);
    // Diffuse, delta base, specular-free straight transmission (same media), glossy coat.
    const auto* typed = dynamic_cast<const composite_type<lobe_D, lobe_S, lobe_P, lobe_C>*>(b);
    ASSERT_NE(typed, nullptr);
    // The diffuse blue is expected at 0.25 · 0.6 = 0.15, the base colour's blue scaled by the
    // opacity.
    EXPECT_NEAR(std::get<0>(typed->lobes).reflectance.b(), 0.25f * 0.6f, 1e-6f) << "opacity 0.25 leaves a quarter diffuse";
    // The straight transmission tint is expected at 0.75, which is 1 − 0.25, the part the opacity
    // leaves clear.
    EXPECT_NEAR(std::get<2>(typed->lobes).tint.r(), 0.75f, 1e-6f);
}
