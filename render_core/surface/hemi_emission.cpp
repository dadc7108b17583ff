/*
 * Textured surface emission. emit reads a mask and a threshold at the hit and returns black when
 * the threshold exceeds the mask. Otherwise it maps the leaving direction, taken into the shading
 * frame, to the power texture's (u, v). The radiance is the colour at the hit times that power.
 * power() estimates the total from the textures' means.
 */
#include "surface/hemi_emission.h"

#include "base/surface_record.h"
#include "bsdf/bsdf_math.h"
#include "bsdf/surface_queries.h"
#include "ids.h"
#include "math/constants.h"
#include "textures/texture_queries.h"

#include <cmath>
#include <stdexcept>

namespace VORTA_NS {

math::vec2f emission_lookup_uv(const float4& c) noexcept
{
    // A NaN z counts as straight along n, giving θ = 0 and v = 1. The clamp keeps acos inside its
    // domain when rounding leaves |z| slightly above 1.
    const float z = std::isnan(c.z()) ? 1.0f : std::clamp(c.z(), -1.0f, 1.0f);
    const float theta = std::acos(z);
    float phi = std::atan2(c.y(), c.x());
    // atan2 gives (−π, π], so negatives move up into [0, 2π). For example, c = (0, −1, 0): φ =
    // −π/2 becomes 3π/2, giving u = 0.75; θ = π/2 gives v = 0.5.
    if (phi < 0.0f)
        phi += math::two_pi;
    return {phi * math::inv_two_pi, 1.0f - theta * math::inv_pi};
}

plexo::iptr<i_param_t> hemi_emission_t::create(const plexo::iptr<i_2d_spectrum_t>& power,
                                               const plexo::iptr<i_surface_spectrum_t>& colour,
                                               const plexo::iptr<i_surface_numeric_t>& mask,
                                               const plexo::iptr<i_surface_numeric_t>& threshold)
{
    // All four textures are required, so emit and power never meet a null texture.
    if (!power || !colour || !mask || !threshold)
        throw std::invalid_argument("hemi emission: a texture is missing");
    return plexo::iptr<i_param_t>(static_cast<i_param_t*>(new hemi_emission_t(power, colour, mask, threshold)));
}

bool hemi_emission_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == iid_surface_emission)
        return plexo::answer(out, static_cast<i_surface_emission_t*>(this));
    return param_t::query_interface(iid, out);
}

float hemi_emission_t::power()
{
    const auto colour = plexo::iptr<i_2d_spectrum_t>::query(m_colour, iid_2d_spectrum);
    // A mean is available only when the colour texture also answers as a 2-D spectrum; otherwise
    // the estimate is 0.
    return colour ? m_power->mean() * colour->mean() : 0.0f;
}

void hemi_emission_t::emit(emission_query_t& q)
{
    const surface_record_t& hit = *q.hit;
    // The mask is read at its finest level: a copy of the hit without uv derivatives.
    surface_record_t sharp = hit;
    sharp.duv_dxy = float4(0.0f);
    float m = 0.0f, tau = 0.0f;
    m_mask->evaluate_numeric({&sharp, &m, q.context});
    m_threshold->evaluate_numeric({&hit, &tau, q.context});
    // Equal values emit, so a mask exactly at the threshold is lit.
    if (tau > m) {
        *q.radiance = rgb_spec(0.0f);
        return;
    }
    const float4& d = *q.direction;
    // The direction is expressed in (s, t, ns) before it is mapped to (u, v).
    const math::vec2f uv = emission_lookup_uv(to_local(d, hit.s, hit.t, hit.ns));
    alignas(16) const float footprint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float uv2[2] = {uv.x, uv.y};
    alignas(16) float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The power texture is read with a zero footprint and no derivatives.
    m_power->lookup_spectrum({uv2, footprint, p, nullptr, q.context});
    alignas(16) float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_colour->evaluate_spectrum({&hit, colour, q.context});
    *q.radiance = rgb_spec(float4::load(colour) * float4::load(p));
}

} // namespace VORTA_NS
