#include "lights/hdri_environment.h"

#include "base/i_scene.h"
#include "base/path_context.h"
#include "lights/emitter_record.h"
#include "math/constants.h"
#include "math/rotation.h"
#include "math/transform.h"
#include "params/param_access.h"
#include "scenix/params.h"
#include "textures/texture_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace VORTA_NS {

using simd::float4;

namespace {

constexpr float two_pi_squared = 19.73921f;

// v / |v| over x, y, z with an exact square root: the environment's angles near the poles
// are sensitive to the last bits of a direction.
float4 unit(const float4& v) noexcept { return v * (1.0f / std::sqrt(simd::dot3(v, v))); }

float4 direction_of(float theta, float phi) noexcept
{
    const float st = std::sin(theta);
    return float4(std::cos(phi) * st, std::sin(phi) * st, std::cos(theta), 0.0f);
}

} // namespace

void hdri_environment_t::create(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                                const plexo::any_map& params, const plexo::iptr<i_transform_t>& transform,
                                const plexo::iptr<i_2d_spectrum_t>& texture,
                                const plexo::iptr<i_latlong_samplable_t>& sampling)
{
    // The iptr takes the reference; an exception in the constructor frees the object.
    out = plexo::iptr<i_instance_t>(new hdri_environment_t(node, params, transform, texture, sampling));
}

hdri_environment_t::hdri_environment_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
                                       const plexo::iptr<i_transform_t>& transform,
                                       const plexo::iptr<i_2d_spectrum_t>& texture,
                                       const plexo::iptr<i_latlong_samplable_t>& sampling)
    : environment_t(node, params, transform), m_texture(texture), m_sampling(sampling)
{
    apply_inclination(transform);
}

void hdri_environment_t::apply_inclination(const plexo::iptr<i_transform_t>& transform)
{
    // The bright centre D and the horizontal axis A = D × (0, 0, 1) that tilts it toward +z.
    float uv[2] = {0.0f, 0.0f};
    m_sampling->mean_sample_uv(uv);
    const float4 d = direction_of((1.0f - uv[1]) * math::pi, 2.0f * math::pi * uv[0]);
    const float4 a(d.y(), -d.x(), 0.0f, 0.0f);
    const float4 axis = simd::dot3(a, a) > 0.001f ? a : float4(1, 0, 0, 0);

    float degrees = 0.0f;
    try_get_param(m_params, scenix::params::_inclination_, degrees);
    const math::matrix3 r = math::rotation_matrix(axis, degrees * 0.017453292f);

    // Local axis i goes first through the rotation, then through the node's placement.
    const math::affine q = transform->get_sample(0);
    const math::affine inclined{math::apply_vector(q, r.x), math::apply_vector(q, r.y), math::apply_vector(q, r.z),
                                q.t};
    plexo::iptr<i_transform_t> next;
    transform_t::create(next, {inclined});
    m_transform = next;
}

void hdri_environment_t::add_emission(i_scene_t& scene, std::vector<emitter_record_t>& records)
{
    emitter_record_t r;
    r.kind = emitter_environment;
    r.bounds_min = scene.get_bounds().min;
    r.bounds_max = scene.get_bounds().max;
    r.axis = float4(0, 0, 1, 0);
    r.theta_o = math::pi;
    r.theta_e = math::pi / 2;
    r.power = m_texture->mean();
    records.push_back(r);
}

// The light queries carry the thread's scratch pool; textures take it inside a path context.
static path_context_t context_of(void* pool) noexcept
{
    path_context_t context;
    context.pool = static_cast<sys::sample_pool*>(pool);
    return context;
}

float4 hdri_environment_t::radiance(const float* uv, const float* footprint, void* pool) const
{
    alignas(16) float value[4] = {0, 0, 0, 0};
    path_context_t context = context_of(pool);
    const tex2d_ref_query_t q{uv, footprint, value, nullptr, &context};
    m_texture->lookup_spectrum(q);
    return float4::load(value);
}

void hdri_environment_t::sample_emitter(const light_sample_query_t& query)
{
    math::matrix3 n;
    const math::affine m = m_transform->interpolate_with_normal(0.0f, n);

    const float numbers[2] = {query.light_uv->x, query.light_uv->y};
    float uvp[3] = {0.0f, 0.0f, 0.0f};
    path_context_t context = context_of(query.pool);
    m_sampling->sample({numbers, uvp, &context});
    const float theta = (1.0f - uvp[1]) * math::pi, phi = 2.0f * math::pi * uvp[0];
    const float st = std::sin(theta);
    const float pdf = st > 0.0f ? uvp[2] / (two_pi_squared * st) : 0.0f;

    const float uv[2] = {uvp[0], uvp[1]};
    alignas(16) const float finest[4] = {0, 0, 0, 0};
    const float4 l = radiance(uv, finest, query.pool);
    *query.weight = pdf > 0.0f ? l * simd::rcp(float4(pdf)) : float4(0.0f);
    *query.valid = pdf > 0.0f;
    *query.distance = std::numeric_limits<float>::infinity();
    *query.is_delta = false;

    fill_environment_frame(theta, phi, *query.surface);
    environment_frame_to_world(m, n, *query.surface);

    // A scaled placement stretches the direction; the query hands out a unit vector.
    query.direction->direction = unit(math::apply_vector(m, direction_of(theta, phi)));
    query.direction->pdf = pdf;
}

void hdri_environment_t::eval_emitter(const light_eval_query_t& query)
{
    // World to local through the inverse placement (the transpose for a pure rotation),
    // renormalised so that a scaled placement still finds the sampled direction.
    math::affine inverse;
    math::matrix3 n;
    m_transform->interpolate_with_inverse(0.0f, inverse, n);
    const float4 w = unit(math::apply_vector(inverse, *query.direction));

    // θ = acos z, taken through atan2 so that it keeps its precision near the poles.
    const float theta = std::atan2(std::sqrt(w.x() * w.x() + w.y() * w.y()), w.z());
    float phi = std::atan2(w.y(), w.x());
    if (phi < 0.0f)
        phi += 2.0f * math::pi;
    const float uv[2] = {phi / (2.0f * math::pi), 1.0f - theta / math::pi};

    alignas(16) float footprint[4] = {0, 0, 0, 0};
    if (query.surface)
        query.surface->duv_dxy.store(footprint);
    *query.radiance = radiance(uv, footprint, query.pool);

    float p_uv = 0.0f;
    path_context_t context = context_of(query.pool);
    m_sampling->pdf({uv, &p_uv, &context});
    const float s = std::sin(theta);
    if (s > 0.0f) {
        *query.pdf = p_uv / (s * two_pi_squared);
        *query.valid = true;
    } else {
        *query.pdf = 0.0f;
        *query.valid = false;
    }
}

} // namespace VORTA_NS
