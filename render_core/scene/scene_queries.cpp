// The scene's ray queries and light queries.

#include "scene/scene.h"
#include "scene/scene_query_context.h"

#include "base/light_queries.h"

#include <cmath>
#include <limits>

namespace VORTA_NS {

using simd::float4;

namespace {

// Checks only the origin and direction, not tnear or tfar. intersect, intersect_record and
// occluded skip the query when this fails, leaving the ray (and record) untouched.
bool is_finite_ray(const RTCRay& ray) noexcept
{
    return std::isfinite(ray.org_x) && std::isfinite(ray.org_y) && std::isfinite(ray.org_z) &&
           std::isfinite(ray.dir_x) && std::isfinite(ray.dir_y) && std::isfinite(ray.dir_z);
}

// Array-of-records <-> Embree's structure-of-arrays packets.
template <int N, class Packet>
void to_packet(const RTCRayHit* rays, Packet& p) noexcept
{
    // Lane i takes rays[i], so rays must hold at least N records. Only instance level 0 of instID
    // is copied.
    for (int i = 0; i < N; ++i) {
        const RTCRay& r = rays[i].ray;
        const RTCHit& h = rays[i].hit;
        p.ray.org_x[i] = r.org_x, p.ray.org_y[i] = r.org_y, p.ray.org_z[i] = r.org_z, p.ray.tnear[i] = r.tnear;
        p.ray.dir_x[i] = r.dir_x, p.ray.dir_y[i] = r.dir_y, p.ray.dir_z[i] = r.dir_z, p.ray.time[i] = r.time;
        p.ray.tfar[i] = r.tfar, p.ray.mask[i] = r.mask, p.ray.id[i] = r.id, p.ray.flags[i] = r.flags;
        p.hit.Ng_x[i] = h.Ng_x, p.hit.Ng_y[i] = h.Ng_y, p.hit.Ng_z[i] = h.Ng_z, p.hit.u[i] = h.u, p.hit.v[i] = h.v;
        p.hit.primID[i] = h.primID, p.hit.geomID[i] = h.geomID, p.hit.instID[0][i] = h.instID[0];
    }
}

// The same fields as to_packet, copied back, so the query's tfar and hit fields reach the caller's
// records.
template <int N, class Packet>
void from_packet(const Packet& p, RTCRayHit* rays) noexcept
{
    for (int i = 0; i < N; ++i) {
        RTCRay& r = rays[i].ray;
        RTCHit& h = rays[i].hit;
        r.org_x = p.ray.org_x[i], r.org_y = p.ray.org_y[i], r.org_z = p.ray.org_z[i], r.tnear = p.ray.tnear[i];
        r.dir_x = p.ray.dir_x[i], r.dir_y = p.ray.dir_y[i], r.dir_z = p.ray.dir_z[i], r.time = p.ray.time[i];
        r.tfar = p.ray.tfar[i], r.mask = p.ray.mask[i], r.id = p.ray.id[i], r.flags = p.ray.flags[i];
        h.Ng_x = p.hit.Ng_x[i], h.Ng_y = p.hit.Ng_y[i], h.Ng_z = p.hit.Ng_z[i], h.u = p.hit.u[i], h.v = p.hit.v[i];
        h.primID = p.hit.primID[i], h.geomID = p.hit.geomID[i], h.instID[0] = p.hit.instID[0][i];
    }
}

// One overload per packet type, so trace_packet picks the Embree packet call at compile time from
// its Packet argument.
void intersect_packet(const int* valid, RTCScene scene, RTCRayHit4* p, RTCIntersectArguments* a)
{
    rtcIntersect4(valid, scene, p, a);
}
void intersect_packet(const int* valid, RTCScene scene, RTCRayHit8* p, RTCIntersectArguments* a)
{
    rtcIntersect8(valid, scene, p, a);
}
void intersect_packet(const int* valid, RTCScene scene, RTCRayHit16* p, RTCIntersectArguments* a)
{
    rtcIntersect16(valid, scene, p, a);
}

template <int N, class Packet>
void trace_packet(RTCScene scene, RTCIntersectArguments& args, RTCRayHit* rays)
{
    // 64-byte alignment meets the strictest packet alignment, which is that of the 16-wide packet
    // (16 lanes of 4 bytes). It also covers the 8- and 4-wide packets.
    alignas(64) Packet packet;
    alignas(64) int valid[N];
    // -1 marks a lane as active in Embree's valid mask, so all N lanes are traced.
    for (int i = 0; i < N; ++i)
        valid[i] = -1;
    to_packet<N>(rays, packet);
    intersect_packet(valid, scene, &packet, &args);
    from_packet<N>(packet, rays);
}

// The closest-hit queries run with filter_invisible, in the arguments and in the context
// (the caller's context when it gave one, else one of the query's own).
class closest_hit_args_t {
public:
    // m_args.context may point into this object's own m_own, so the object must stay in place
    // while get() is used.
    closest_hit_args_t(const RTCIntersectArguments& given, const i_scene_t& scene) : m_args(given)
    {
        // A caller's context is taken to be the context field at the start of a
        // scene_query_context_t.
        auto* context = reinterpret_cast<scene_query_context_t*>(m_args.context);
        if (!context) {
            rtcInitRayQueryContext(&m_own.context);
            context = &m_own;
            m_args.context = &m_own.context;
        }
        // A scene the caller already set is kept; only an empty one is filled in.
        if (!context->scene)
            context->scene = &scene;
        // The caller's own context is changed in place and keeps filter_invisible after the query.
        context->filter = filter_invisible;
        m_args.filter = filter_invisible;
    }
    RTCIntersectArguments* get() noexcept { return &m_args; }

private:
    RTCIntersectArguments m_args;
    scene_query_context_t m_own;
};

} // namespace

// For each active lane, looks up the hit's object by its instance ID and rejects the candidate
// (valid 0) when that object's flag for the hit geometry has bit 0 set. Embree then goes on to the
// next candidate. With flags {0, 1}, a hit on geometry 1 is rejected, while a hit on geometry 5
// (past the end) is kept.
void filter_invisible(const RTCFilterFunctionNArguments* args)
{
    const auto* context = reinterpret_cast<const scene_query_context_t*>(args->context);
    // Without a scene in the context, no hit is rejected.
    if (!context || !context->scene)
        return;
    for (unsigned i = 0; i < args->N; ++i) {
        // Lanes already inactive (not -1) are left alone.
        if (args->valid[i] != -1)
            continue;
        const unsigned instance = RTCHitN_instID(args->hit, args->N, i, 0);
        const unsigned geometry = RTCHitN_geomID(args->hit, args->N, i);
        const auto& object = context->scene->get_object(instance);
        if (!object)
            continue;
        const auto& flags = object->get_flags();
        if (geometry < flags.size() && (flags[geometry] & 1u))
            args->valid[i] = 0;
    }
}

// With a unit direction the quadratic in t has a = 1: b is half the linear term and the roots are
// -b ± sqrt(b² - c). For a sphere at the origin with r = 2 and a ray from (-5,0,0) along +x: b =
// -5, c = 21, disc = 4, so t0 = 3 and t1 = 7, and tfar becomes 3. From (0,0,0): t0 = -2 is below
// tnear 0, so tfar becomes 2.
void clip_to_sphere(const float center[3], float radius, const float origin[3], const float direction[3], float tnear,
                    float& tfar) noexcept
{
    const float o[3] = {origin[0] - center[0], origin[1] - center[1], origin[2] - center[2]};
    const float b = o[0] * direction[0] + o[1] * direction[1] + o[2] * direction[2];
    const float c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - radius * radius;
    const float disc = b * b - c;
    // A tangent or missing ray (disc ≤ 0, or NaN) leaves tfar unchanged.
    if (!(disc > 0))
        return;
    const float s = std::sqrt(disc);
    const float t0 = -b - s;
    if (tnear <= t0 && t0 <= tfar) {
        tfar = t0;
        return;
    }
    const float t1 = s - b;
    if (tnear <= t1 && t1 <= tfar)
        tfar = t1;
}

// Traces the rays in packets of 16, then 8, then 4, then singly, moving the rays pointer past each
// packet. For example, 29 rays give one packet of 16, one of 8, one of 4 and one single ray (29 =
// 16 + 8 + 4 + 1).
void scene_t::trace(const RTCIntersectArguments& given, RTCRayHit* rays, std::size_t count) const
{
    // One argument set, with filter_invisible installed, serves every packet of this call.
    closest_hit_args_t args(given, *this);
    const ray_packets_t packets = split_into_packets(count);
    for (std::size_t k = 0; k < packets.of16; ++k, rays += 16)
        trace_packet<16, RTCRayHit16>(m_rtc_scene, *args.get(), rays);
    for (std::size_t k = 0; k < packets.of8; ++k, rays += 8)
        trace_packet<8, RTCRayHit8>(m_rtc_scene, *args.get(), rays);
    for (std::size_t k = 0; k < packets.of4; ++k, rays += 4)
        trace_packet<4, RTCRayHit4>(m_rtc_scene, *args.get(), rays);
    for (std::size_t k = 0; k < packets.single; ++k, ++rays)
        rtcIntersect1(m_rtc_scene, rays, args.get());
}

// A ray that hit nothing becomes a hit on instance 0 where it meets the bounding sphere.
void scene_t::escape_to_environment(RTCRayHit& ray) const noexcept
{
    // tfar is reset to infinity so any root at or beyond tnear can be taken. A ray that misses the
    // sphere keeps tfar infinite. A ray starting inside it gets the exit root, since t0 is then
    // behind tnear.
    ray.ray.tfar = std::numeric_limits<float>::infinity();
    ray.hit.primID = ray.hit.geomID = ray.hit.instID[0] = 0;
    const float center[3] = {m_sphere_center.x(), m_sphere_center.y(), m_sphere_center.z()};
    const float origin[3] = {ray.ray.org_x, ray.ray.org_y, ray.ray.org_z};
    const float direction[3] = {ray.ray.dir_x, ray.ray.dir_y, ray.ray.dir_z};
    clip_to_sphere(center, m_sphere_radius, origin, direction, ray.ray.tnear, ray.ray.tfar);
}

void scene_t::complete_record(const RTCRayHit& ray, surface_record_t& record) const
{
    // inst_id is stamped after the object's escape has filled the record, so it always ends up
    // holding the traced instance. With no object, only inst_id is set.
    const std::uint32_t instance = ray.hit.instID[0];
    make_hit_record(ray.ray, ray.hit, record);
    record.inst_id = instance;
}

// Misses are turned into environment hits before the records are built, so every record names an
// instance.
void scene_t::intersect_records(RTCIntersectArguments& args, RTCRayHit* rays, surface_record_t* records,
                                std::size_t count) const
{
    trace(args, rays, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (rays[i].hit.geomID == RTC_INVALID_GEOMETRY_ID)
            escape_to_environment(rays[i]);
        complete_record(rays[i], records[i]);
    }
}

// Misses keep geomID RTC_INVALID_GEOMETRY_ID; no environment hit or record is made.
void scene_t::intersect_array(RTCIntersectArguments& args, RTCRayHit* rays, std::size_t count) const
{
    trace(args, rays, count);
}

void scene_t::intersect_record(RTCIntersectArguments& args, RTCRayHit& ray, surface_record_t& record) const
{
    if (!is_finite_ray(ray.ray))
        return;
    trace(args, &ray, 1);
    if (ray.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        escape_to_environment(ray);
    complete_record(ray, record);
}

void scene_t::intersect(RTCIntersectArguments& args, RTCRayHit& ray) const
{
    if (is_finite_ray(ray.ray))
        trace(args, &ray, 1);
}

void scene_t::make_hit_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) const
{
    // A null object leaves the record as it was.
    if (const auto& object = get_object(hit.instID[0]))
        object->escape(ray, hit, record);
}

// The caller's arguments go to Embree unchanged; filter_invisible is not installed here.
void scene_t::occluded(RTCOccludedArguments& args, RTCRay& ray) const
{
    if (is_finite_ray(ray))
        rtcOccluded1(m_rtc_scene, &ray, &args);
}

// Picks a light, then samples a point or direction on it. The returned pdf is the light's own pdf
// times the selection probability, and the weight is divided by that probability. On any failure
// it returns 0 with q.valid false.
float scene_t::sample_light(scene_light_sample_t& q) const
{
    q.valid = false;
    q.pdf = 0;
    const float4 normal = q.has_normal ? q.normal : float4(0.0f);
    std::int32_t index = -1;
    float probability = 0;
    bool chosen = false;
    if (m_light_sampler) {
        m_light_sampler->sample(*q.pool, q.position, normal, q.u_select, q.flags, m_environment_weight, index,
                                probability, chosen);
    } else {
        // Without a sampler only the environment can be picked, with probability 1; index stays
        // -1.
        chosen = m_environment_weight > 0;
        probability = 1;
    }
    // The negated test also rejects a NaN probability.
    if (!chosen || !(probability > 0))
        return 0;

    if (index < 0) {
        // The environment: its pre-sampled direction, up to where it leaves the sphere.
        if (!q.environment)
            return 0;
        q.key = {};
        q.is_delta = false;
        q.direction = q.environment->direction;
        float distance = std::numeric_limits<float>::infinity();
        const float center[3] = {m_sphere_center.x(), m_sphere_center.y(), m_sphere_center.z()};
        const float origin[3] = {q.position.x(), q.position.y(), q.position.z()};
        const float direction[3] = {q.direction.x(), q.direction.y(), q.direction.z()};
        // Clipping starts at tnear 0, so the distance is finite only when the sphere is crossed at
        // or ahead of the position.
        clip_to_sphere(center, m_sphere_radius, origin, direction, 0.0f, distance);
        if (!std::isfinite(distance))
            return 0;
        q.distance = distance;
        // For example, an environment weight of 2 and a probability of 0.25 give 8, and the pdf
        // becomes the environment pdf times 0.25.
        q.weight = q.environment->weight * (1.0f / probability);
        q.pdf = q.environment->pdf * probability;
        q.valid = q.pdf > 0;
        return q.valid ? q.pdf : 0;
    }

    const emitter_record_t& emitter = m_emission_infos[std::size_t(index)];
    q.key = {emitter.primitive, std::uint32_t(emitter.shape), std::uint32_t(emitter.instance)};
    const auto& object = get_object(std::uint32_t(emitter.instance));
    if (!object)
        return 0;
    surface_record_t surface;
    direction_pdf_t direction;
    // The query holds pointers into q and into the locals surface and direction; sample_emitter
    // writes its results through them.
    const light_sample_query_t query{&q.position, &q.u_point, &emitter.shape, &emitter.primitive, &surface, &direction,
                                     &q.distance, &q.weight,  &q.is_delta,    &q.valid,           q.pool};
    object->sample_emitter(query);
    if (!q.valid)
        return 0;
    q.direction = direction.direction;
    q.weight = q.weight * (1.0f / probability);
    q.pdf = direction.pdf * probability;
    return q.pdf;
}

float scene_t::emission_pdf(scene_emission_pdf_t& q) const
{
    q.valid = false;
    q.pdf = 0;
    const surface_record_t& hit = *q.hit;
    std::uint32_t primitive = hit.prim_id;
    // A direction on the same side as the geometric normal sets back_face_bit, so the two faces of
    // one primitive are looked up as separate emitters.
    if (simd::dot3(q.direction, hit.ng) >= 0)
        primitive |= back_face_bit;
    // Every hit on instance 0 uses primitive 0, whatever prim_id it carries.
    if (hit.inst_id == 0)
        primitive = 0; // the environment has one key
    const auto it = find_emitter(m_emitter_keys, primitive, hit.geom_id, hit.inst_id);
    if (it == std::span<const emitter_lookup_t>(m_emitter_keys).end())
        return 0;

    float probability = 0;
    const float4 normal = q.has_normal ? q.normal : float4(0.0f);
    if (m_light_sampler)
        m_light_sampler->pdf(*q.pool, q.position, normal, q.flags, m_environment_weight, it->emitter, probability);
    else
        probability = it->emitter < 0 && m_environment_weight > 0 ? 1.0f : 0.0f;
    if (!(probability > 0))
        return 0;

    const auto& object = get_object(hit.inst_id);
    if (!object)
        return 0;
    const light_eval_query_t query{&q.position, q.hit, &q.direction, &q.radiance, &q.pdf, &q.valid, q.pool};
    object->eval_emitter(query);
    if (!q.valid)
        return 0;
    // The final pdf is the emitter's evaluated pdf times the selection probability, matching how
    // sample_light scales it.
    q.pdf *= probability;
    return q.pdf;
}

} // namespace VORTA_NS
