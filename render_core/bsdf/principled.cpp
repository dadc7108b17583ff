#include "bsdf/principled.h"

#include "base/i_material.h"
#include "base/i_medium.h"
#include "base/path_context.h"
#include "base/path_media.h"
#include "base/surface_record.h"
#include "bsdf/bsdf_types.h"
#include "bsdf/relative_ior.h"
#include "bsdf/surface_queries.h"
#include "textures/texture_queries.h"

#include <cmath>

namespace VORTA_NS {

namespace {

// Between media whose indices differ by no more than this the surface refracts nothing.
constexpr float same_index = 0.001f;
// Above this opacity a surface stops shadow rays outright.
constexpr float opaque = 0.999f;

bsdf_frame_t hit_frame(const surface_record_t& hit) noexcept { return {hit.s, hit.t, hit.ns, hit.dndu, hit.dndv}; }

void evaluate(i_surface_numeric_t* p, const surface_record_t& hit, path_context_t& context, float& out)
{
    if (p)
        p->evaluate_numeric(tex_surface_query_t{&hit, &out, &context});
}

// Cut away: the continued ray, untinted.
i_bsdf* place_pass_through(const surface_record_t& hit, path_context_t& context)
{
    return place_bsdf<single_type<lobe_P>>(*context.pool, hit.ng, hit_frame(hit), lobe_P{rgb_spec(1.0f)});
}

// Black and without a straight lobe: stops every shadow ray.
i_bsdf* place_blocker(const surface_record_t& hit, path_context_t& context)
{
    return place_bsdf<single_type<lobe_lambert>>(*context.pool, hit.ng, hit_frame(hit), lobe_lambert{rgb_spec(0.0f)});
}

// The record every maker starts from; the frame keeps its world-axis initial values (a
// normal map reads t as its reference direction).
principled_eval_t start_record(surface_record_t& hit, path_context_t& context) noexcept
{
    principled_eval_t e;
    e.ctx = &context;
    e.hit = &hit;
    return e;
}

} // namespace

void principled_t::create(plexo::iptr<i_surface_scattering_t>& out, const principled_params_t& params)
{
    out = plexo::iptr<i_surface_scattering_t>(new principled_t(params));
}

// Releases the parameters in reverse order, from transmission_roughness back to normal.
principled_t::~principled_t()
{
    m_params.transmission_roughness.reset();
    m_params.mask_threshold.reset();
    m_params.mask.reset();
    m_params.opacity.reset();
    m_params.clearcoat_normal.reset();
    m_params.clearcoat_roughness.reset();
    m_params.clearcoat.reset();
    m_params.sheen_tint.reset();
    m_params.sheen.reset();
    m_params.anisotropy_rotation.reset();
    m_params.anisotropy.reset();
    m_params.roughness.reset();
    m_params.specular_tint.reset();
    m_params.specular.reset();
    m_params.metallic.reset();
    m_params.subsurface_color.reset();
    m_params.subsurface_radius.reset();
    m_params.subsurface.reset();
    m_params.basecolor.reset();
    m_params.normal.reset();
}

float relative_ior(const path_context_t& context, const surface_record_t& hit)
{
    i_medium_t* beyond = hit.material ? hit.material->get_medium().get() : nullptr;
    if (!beyond || !context.media || context.media->stacks.empty())
        return 1.0f;
    const path_medium_stack_t& stack = context.media->top();
    return relative_ior(context, current_medium(stack), medium_below(stack), beyond);
}

i_bsdf* principled_t::make_bsdf(const RTCRay&, surface_record_t& hit, path_context_t& context)
{
    principled_eval_t e = start_record(hit, context);
    // The cut-out mask is read at its finest detail (a copy of the hit without uv
    // derivatives); the threshold with the hit's footprint.
    surface_record_t sharp = hit;
    sharp.duv_dxy = float4(0.0f);
    evaluate(m_params.mask.get(), sharp, context, e.mask);
    evaluate(m_params.mask_threshold.get(), hit, context, e.mask_threshold);
    if (e.mask_threshold > e.mask) // strict: equal values and NaN keep the surface
        return place_pass_through(hit, context);

    e.eta = relative_ior(context, hit);
    evaluate(m_params.opacity.get(), hit, context, e.opacity);
    return build_principled_bsdf(*this, hit, e, context);
}

i_bsdf* principled_t::make_shadow_bsdf(const RTCRay&, surface_record_t& hit, path_context_t& context)
{
    principled_eval_t e = start_record(hit, context);
    evaluate(m_params.mask.get(), hit, context, e.mask);
    evaluate(m_params.mask_threshold.get(), hit, context, e.mask_threshold);
    if (e.mask_threshold > e.mask)
        return place_pass_through(hit, context);

    // Light crossing a change of index would refract: no straight path through it.
    e.eta = relative_ior(context, hit);
    if (std::abs(e.eta - 1.0f) > same_index)
        return place_blocker(hit, context);
    evaluate(m_params.opacity.get(), hit, context, e.opacity);
    // A NaN opacity counts as opaque, as the builder reads it.
    if (!(e.opacity <= opaque))
        return place_blocker(hit, context);
    return build_principled_bsdf(*this, hit, e, context);
}

i_bsdf* build_principled_bsdf(const principled_t& material, surface_record_t& hit, principled_eval_t& e,
                              path_context_t& context)
{
    const principled_params_t& p = material.params();
    if (p.normal) {
        normal_displacement_query_t q{&hit, &e.frame, &context};
        p.normal->make_frame(q);
    } else {
        e.frame = hit_frame(hit);
    }
    evaluate_lobe_params(p, e);
    return place_principled_bsdf(e, hit.ng, context.roughness_floor, *context.pool);
}

} // namespace VORTA_NS
