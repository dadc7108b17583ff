/*
 * Connects the light sampler to scene instances. sample_light takes the sampler's index and either
 * meets the environment's pre-drawn direction with the scene's bounding sphere or lets the
 * emitter's instance draw a sample. It then divides the weight by the selection probability and
 * multiplies that probability into the density. eval_light turns the hit into an emitter key and
 * finds its index in the lookup. It multiplies the sampler's probability for that index into the
 * density the emitter reports.
 */
#include "lights/light_selection.h"

#include "base/i_instance.h"
#include "base/light_queries.h"
#include "base/surface_record.h"

#include <cmath>
#include <limits>

namespace VORTA_NS {

using simd::float4;

namespace {

// Vertex flags of a query: a point without a surface normal scores like a medium vertex.
std::int32_t vertex_flags(std::int32_t flags, bool has_normal) noexcept
{
    return has_normal ? flags : flags | light_flag_medium;
}

// The nearer root of |o + t·d - c| = r within [t_near, t_far] (d unit), written to t_far.
bool intersect_sphere(const float4& origin, const float4& direction, float t_near, float& t_far, const float4& centre,
                      float radius) noexcept
{
    const float4 oc = origin - centre;
    const float b = simd::dot3(oc, direction);
    // Example: origin at the centre and r = 5 give b = 0, disc = 25 and roots -5 and 5; with
    // t_near 0 the far root is taken, so a point inside the sphere reaches its boundary.
    const float disc = b * b - (simd::dot3(oc, oc) - radius * radius);
    // The negated test also rejects NaN and a grazing disc of exactly 0.
    if (!(disc > 0))
        return false;
    const float root = std::sqrt(disc);
    for (const float t : {-b - root, -b + root}) {
        if (t >= t_near && t <= t_far) {
            t_far = t;
            return true;
        }
    }
    return false;
}

i_instance_t* instance_of(const light_scene_view_t& scene, std::uint32_t id) noexcept
{
    return scene.instance ? scene.instance(scene.instance_context, id) : nullptr;
}

bool sample_environment(const light_scene_view_t& scene, scene_light_sample_t& q)
{
    if (!q.environment || !(q.environment->pdf > 0))
        return false;
    // The environment's distance is where the direction leaves the bounding sphere; a position
    // outside it, with the sphere missed or behind, yields no sample.
    float t = std::numeric_limits<float>::infinity();
    if (!intersect_sphere(q.position, q.environment->direction, 0.0f, t, scene.sphere_center, scene.sphere_radius))
        return false;
    q.direction = q.environment->direction;
    q.distance = t;
    q.weight = q.environment->weight;
    q.pdf = q.environment->pdf;
    q.is_delta = false;
    return true;
}

bool sample_emitter(i_instance_t& emitter, const emitter_record_t& record, scene_light_sample_t& q)
{
    surface_record_t surface;
    direction_pdf_t direction;
    float distance = 0;
    float4 weight;
    bool is_delta = false, valid = false;
    // The emitter writes through these pointers into the locals, which are copied to q only when
    // valid is set.
    const light_sample_query_t lq{&q.position, &q.u_point, &record.shape, &record.primitive,
                                  &surface,    &direction, &distance,     &weight,
                                  &is_delta,   &valid,     q.pool};
    emitter.sample_emitter(lq);
    if (!valid)
        return false;
    q.direction = direction.direction;
    q.distance = distance;
    q.weight = weight;
    q.pdf = direction.pdf;
    q.is_delta = is_delta;
    return true;
}

} // namespace

i_instance_t* instance_from_span(const void* span_of_iptrs, std::uint32_t id) noexcept
{
    const auto& objects = *static_cast<const std::span<const plexo::iptr<i_instance_t>>*>(span_of_iptrs);
    // The context must point at such a span; ids past its end give null.
    return id < objects.size() ? objects[id].get() : nullptr;
}

emitter_key_t hit_emitter_key(const surface_record_t& hit, const float4& direction) noexcept
{
    const float4 p = hit.ng * direction;
    const bool front = (p.x() + p.y()) + p.z() < 0;
    return {hit.prim_id | (front ? 0u : back_face_bit), hit.geom_id, hit.inst_id};
}

float sample_light(const light_scene_view_t& scene, scene_light_sample_t& q)
{
    q.valid = false;
    if (!scene.sampler || !q.pool)
        return 0;
    std::int32_t index = -1;
    float probability = 0;
    bool chosen = false;
    scene.sampler->sample(*q.pool, q.position, q.normal, q.u_select, vertex_flags(q.flags, q.has_normal),
                          scene.environment_weight, index, probability, chosen);
    if (!chosen)
        return 0;

    bool ok = false;
    if (index < 0) {
        ok = sample_environment(scene, q);
        q.key = {0, 0, 0};
    } else if (std::size_t(index) < scene.records.size()) {
        const emitter_record_t& record = scene.records[std::size_t(index)];
        i_instance_t* emitter = instance_of(scene, std::uint32_t(record.instance));
        ok = emitter && sample_emitter(*emitter, record, q);
        // The key is written even when the draw fails; valid then stays false.
        q.key = {record.primitive, std::uint32_t(record.shape), std::uint32_t(record.instance)};
    }
    if (!ok)
        return 0;
    // Example: a delta light drawn with pdf 1 and chosen with probability 0.25 ends with pdf 0.25
    // and its weight multiplied by 4.
    q.weight = q.weight * simd::rcp(float4(probability));
    q.pdf *= probability;
    q.valid = true;
    return q.pdf;
}

float eval_light(const light_scene_view_t& scene, scene_emission_pdf_t& q)
{
    q.valid = false;
    if (!scene.sampler || !q.hit || !q.pool)
        return 0;
    const emitter_key_t key = hit_emitter_key(*q.hit, q.direction);
    const auto entry = find_emitter(scene.lookup, key.primitive, key.geometry, key.instance);
    // A key absent from the lookup means the hit is no emitter.
    if (entry == scene.lookup.end())
        return 0;
    i_instance_t* emitter = instance_of(scene, key.instance);
    if (!emitter)
        return 0;

    float probability = 0;
    scene.sampler->pdf(*q.pool, q.position, q.normal, vertex_flags(q.flags, q.has_normal), scene.environment_weight,
                       entry->emitter, probability);
    if (!(probability > 0)) // NaN (a zero total) included: next-event estimation cannot produce it
        probability = 0;

    float pdf = 0;
    bool valid = false;
    const light_eval_query_t lq{&q.position, q.hit, &q.direction, &q.radiance, &pdf, &valid, q.pool};
    emitter->eval_emitter(lq);
    // Scaling by the selection probability matches the density sample_light would report for this
    // emitter.
    q.pdf = pdf * probability;
    q.valid = valid;
    return valid ? q.pdf : 0.0f;
}

} // namespace VORTA_NS
