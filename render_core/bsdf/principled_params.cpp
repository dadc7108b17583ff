/*
 * Evaluates the principled parameter objects at the record's hit and writes each result into the
 * matching field of principled_eval_t. The work is split into three groups that callers invoke
 * separately.
 */
#include "bsdf/principled_params.h"

#include "textures/texture_queries.h"

namespace VORTA_NS {

namespace {

// A null parameter leaves out unchanged, so the record's current value stands.
void evaluate(const plexo::iptr<i_surface_numeric_t>& p, const principled_eval_t& e, float& out)
{
    if (p)
        p->evaluate_numeric(tex_surface_query_t{e.hit, &out, e.ctx});
}

void evaluate(const plexo::iptr<i_surface_spectrum_t>& p, const principled_eval_t& e, rgb_spec& out)
{
    if (!p)
        return;
    // The spectrum writes four lanes; the buffer is 16-byte aligned for the four-lane load into
    // the colour.
    alignas(16) float lanes[4];
    p->evaluate_spectrum(tex_surface_query_t{e.hit, lanes, e.ctx});
    out = rgb_spec(float4::load(lanes));
}

} // namespace

void evaluate_lobe_params(const principled_params_t& p, principled_eval_t& e)
{
    evaluate(p.basecolor, e, e.basecolor);
    evaluate(p.metallic, e, e.metallic);
    evaluate(p.anisotropy, e, e.anisotropy);
    evaluate(p.anisotropy_rotation, e, e.anisotropy_rotation);
    evaluate(p.roughness, e, e.roughness);
    evaluate(p.transmission_roughness, e, e.transmission_roughness);
    evaluate(p.specular, e, e.specular);
    evaluate(p.specular_tint, e, e.specular_tint);
    evaluate(p.clearcoat, e, e.clearcoat);
    evaluate(p.clearcoat_roughness, e, e.clearcoat_roughness);
}

void evaluate_mask(const principled_params_t& p, principled_eval_t& e)
{
    evaluate(p.mask, e, e.mask);
    evaluate(p.mask_threshold, e, e.mask_threshold);
}

void evaluate_opacity(const principled_params_t& p, principled_eval_t& e) { evaluate(p.opacity, e, e.opacity); }

} // namespace VORTA_NS
