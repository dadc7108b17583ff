/*
 * Implements the point light. The constructor turns parameters into the emission. add_emission
 * publishes one record for the light sampler while the light is on. sample_emitter returns the
 * inverse-square contribution toward the position taken from the transform's first sample.
 */
#include "lights/point_light.h"

#include "base/surface_record.h"
#include "lights/emitter_record.h"
#include "math/constants.h"
#include "params/param_access.h"
#include "scenix/params.h"
#include "scenix/vec.h"

#include <cmath>
#include <numbers>

namespace VORTA_NS {

using simd::float4;

void point_light_t::create(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                           const plexo::any_map& params, const plexo::iptr<i_transform_t>& transform)
{
    out = plexo::iptr<i_instance_t>(new point_light_t(node, params, transform));
}

point_light_t::point_light_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
                             const plexo::iptr<i_transform_t>& transform)
    : light_t(node, params, transform)
{
    float power = 1.0f;
    scenix::math::vec3f color(1.0f, 1.0f, 1.0f);
    try_get_param(m_params, scenix::params::_emission_power_, power);
    try_get_param(m_params, scenix::params::_emission_color_, color);
    try_get_param(m_params, scenix::params::_on_, m_on);
    // Emission is colour times power; for example, colour (1, 0.5, 0) at power 2 gives (2, 1, 0).
    m_emission = float4(color[0], color[1], color[2], color.v[3]) * power;
}

float4 point_light_t::position() const noexcept
{
    const float4 t = m_transform->get_sample(0).t;
    return float4(t.x(), t.y(), t.z(), 0.0f);
}

void point_light_t::add_emission(i_scene_t&, std::vector<emitter_record_t>& records)
{
    if (!m_on)
        return;
    const float4 p = position();
    emitter_record_t r;
    r.kind = emitter_unoriented;
    r.bounds_min = p;
    r.bounds_max = p;
    r.axis = float4(0, 0, 1, 0);
    r.theta_o = math::pi;
    r.theta_e = math::half_pi;
    // The record's power is the emission's luminance with the Rec. 709 weights, so white (1, 1, 1)
    // gives about 1.
    r.power = 0.212671f * m_emission.x() + 0.71516f * m_emission.y() + 0.072169f * m_emission.z();
    records.push_back(r);
}

void point_light_t::sample_emitter(const light_sample_query_t& query)
{
    const float4 d = position() - *query.position;
    const float r2 = simd::dot3(d, d);
    const float r = std::sqrt(r2);
    *query.distance = r;

    surface_record_t& s = *query.surface;
    // The surface is reset and filled before the distance check, so it is defined on the invalid
    // path too.
    s = surface_record_t{};
    s.s = float4(1, 0, 0, 0);
    s.t = float4(0, 1, 0, 0);
    s.ns = float4(0, 0, 1, 1);
    s.prim_id = static_cast<std::uint32_t>(-1);
    *query.is_delta = true;

    // At the light's own position the inverse-square law has no finite answer.
    if (!(r2 > 0.0f) || !std::isfinite(r2)) {
        *query.weight = float4(0.0f);
        query.direction->direction = float4(0.0f);
        query.direction->pdf = 0.0f;
        *query.valid = false;
        return;
    }
    *query.weight = m_emission * simd::rcp(float4(r2));
    query.direction->direction = d * simd::rcp(float4(r));
    query.direction->pdf = 1.0f;
    *query.valid = true;
}

} // namespace VORTA_NS
