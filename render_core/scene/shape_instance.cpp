/*
 * Places a shared shape group in the world as one Embree instance and lets its emissive shapes act
 * as lights. build creates an instance geometry over the group's scene with one time step per
 * transform sample. escape turns a hit on that scene into a world-space surface record.
 * add_emission lists emitting primitives as emitter records, and the sample and eval methods
 * answer queries on them from the stored shape index and primitive id, with back_face_bit marking
 * the back side.
 */
#include "scene/shape_instance.h"

#include "base/i_material.h"
#include "base/path_context.h"
#include "bsdf/surface_queries.h"
#include "ids.h"
#include "lights/emitter_record.h"
#include "math/constants.h"
#include "scene/i_rtc_scene.h"
#include "shapes/i_shape.h"
#include "shapes/rtc_error.h"

#include <algorithm>
#include <cmath>

namespace VORTA_NS {

using simd::float4;

void shape_instance_t::create(plexo::iptr<i_instance_t>& out, const path_node_list& path_nodes,
                              const plexo::iptr<i_shape_group_t>& group, const plexo::iptr<i_transform_t>& transform,
                              const material_list& materials, const flag_list& flags)
{
    out = plexo::iptr<i_instance_t>(new shape_instance_t(path_nodes, group, transform, materials, flags));
}

shape_instance_t::shape_instance_t(const path_node_list& path_nodes, const plexo::iptr<i_shape_group_t>& group,
                                   const plexo::iptr<i_transform_t>& transform, const material_list& materials,
                                   const flag_list& flags)
    : instance_state_t(nullptr, {}, transform), m_group(group)
{
    m_path_nodes = path_nodes;
    // The base was given no object, so the group itself is set as the instance's object here.
    m_object = plexo::iptr<plexo::i_unknown_t>(group.get());
    m_materials = materials;
    m_flags = flags;
}

shape_instance_t::~shape_instance_t() { release_geometry(); }

bool shape_instance_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_instance)
        return plexo::answer(out, static_cast<i_instance_t*>(this));
    if (iid == iid_rtc_geometry)
        return plexo::answer(out, static_cast<i_rtc_geometry_t*>(this));
    return false;
}

long shape_instance_t::add_ref() { return plexo::atomic_increment(m_count); }

long shape_instance_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    if (n == 0)
        delete this;
    return n;
}

void shape_instance_t::build(i_device_t& device)
{
    release_geometry();
    auto scene = plexo::iptr<i_rtc_scene_t>::query(m_group, iid_rtc_scene);
    if (!scene)
        return;
    const RTCDevice rtc_device = device.get_rtc_device();
    // The instance geometry traces the group's scene through this instance's transform. The
    // all-ones mask lets rays of any mask hit it.
    m_rtc_geometry = rtcNewGeometry(rtc_device, RTC_GEOMETRY_TYPE_INSTANCE);
    if (m_rtc_geometry)
        rtcSetGeometryMask(m_rtc_geometry, 0xFFFFFFFFu);
    // On an Embree error the half-made geometry is released before rethrowing, so the instance is
    // left unbuilt rather than holding a broken handle.
    try {
        check_rtc_error(rtc_device);
    } catch (...) {
        release_geometry();
        throw;
    }
    rtcSetGeometryInstancedScene(m_rtc_geometry, scene->get_scene());
    set_time_steps();
    rtcCommitGeometry(m_rtc_geometry);
}

void shape_instance_t::release_geometry()
{
    if (m_rtc_geometry) {
        rtcReleaseGeometry(m_rtc_geometry);
        m_rtc_geometry = nullptr;
    }
}

void shape_instance_t::commit()
{
    if (m_rtc_geometry)
        rtcCommitGeometry(m_rtc_geometry);
}

const displacement_context_t* shape_instance_t::get_displacement_context() { return &default_displacement_context(); }

void shape_instance_t::set_time_steps()
{
    // Each transform sample becomes one Embree time step, read as a column-major 4×4 float matrix.
    const auto n = unsigned(m_transform->get_sample_count());
    rtcSetGeometryTimeStepCount(m_rtc_geometry, n);
    for (unsigned i = 0; i < n; ++i) {
        const math::affine sample = m_transform->get_sample(i);
        rtcSetGeometryTransform(m_rtc_geometry, i, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, &sample);
    }
}

void shape_instance_t::set_transform(const plexo::iptr<i_transform_t>& transform)
{
    m_transform = transform;
    // Before the first build there is no geometry, and build picks up the new transform itself.
    // After a build the change still needs commit() to reach Embree.
    if (m_rtc_geometry)
        set_time_steps();
}

bool shape_instance_t::escape(const RTCRay& ray, const RTCHit& hit, surface_record_t& record)
{
    using simd::dot3;
    using simd::normalize3;
    math::affine inverse;
    math::matrix3 n;
    // `inverse` and the normal matrix `n` come from the same interpolation at the ray's time, so a
    // moving instance is undone at the instant of the hit.
    const math::affine m = m_transform->interpolate_with_inverse(ray.time, inverse, n);

    // The ray in the shape's object space.
    const float4 origin(ray.org_x, ray.org_y, ray.org_z, 1.0f);
    const float4 direction(ray.dir_x, ray.dir_y, ray.dir_z, 0.0f);
    const float4 local_origin = math::apply_point(inverse, origin);
    const float4 local_direction = math::apply_vector(inverse, direction);
    RTCRay local = ray;
    local.org_x = local_origin.x();
    local.org_y = local_origin.y();
    local.org_z = local_origin.z();
    local.dir_x = local_direction.x();
    local.dir_y = local_direction.y();
    local.dir_z = local_direction.z();
    // The shape fills its record in object space from the local ray, with hit.geomID selecting the
    // shape.
    m_group->fill_surface_record(local, hit, record);

    // Back to world space. Normals go through N; the shading frame is re-orthonormalised
    // about the new shading normal (Gram–Schmidt).
    record.p = origin + direction * ray.tfar;
    record.dpdu = math::apply_vector(m, record.dpdu);
    record.dpdv = math::apply_vector(m, record.dpdv);
    record.ng = normalize3(math::apply(n, record.ng));
    const float4 n_prime = math::apply(n, record.ns);
    // The reciprocal length of the transformed shading normal normalises it, and it is reused
    // below to scale dndu and dndv by the same factor.
    const float4 inv_length = simd::rcp(float4(std::sqrt(dot3(n_prime, n_prime))));
    const float4 ns = n_prime * inv_length;
    const float4 s0 = math::apply_vector(m, record.s);
    const float4 t0 = math::apply_vector(m, record.t);
    // s loses its part along ns. t then loses its parts along ns and the new s, which leaves s, t
    // and ns orthonormal.
    const float4 s = normalize3(s0 - ns * dot3(s0, ns));
    record.t = normalize3(t0 - ns * dot3(t0, ns) - s * dot3(t0, s));
    record.s = s;
    record.ns = ns;
    record.dndu = math::apply_vector(m, record.dndu) * inv_length;
    record.dndv = math::apply_vector(m, record.dndv) * inv_length;

    const float4 magnitude = simd::abs(record.p);
    // The largest of |x|, |y| and |z| of the world hit point and the hit distance: p = (3, -7, 2)
    // with tfar 5 gives 7.
    record.error_scale = std::max({magnitude.x(), magnitude.y(), magnitude.z(), std::abs(ray.tfar)});
    record.geom_id = hit.geomID;
    record.instance = static_cast<i_instance_t*>(this);
    record.material = hit.geomID < m_materials.size() ? m_materials[hit.geomID].get() : nullptr;
    return true;
}

void shape_instance_t::add_emission(i_scene_t&, std::vector<emitter_record_t>& records)
{
    const math::affine placement = m_transform->get_sample(0);
    const auto& shapes = m_group->get_shapes();
    std::vector<emitter_primitive_t> primitives;
    // Only indices that have both a shape and a material are considered, up to the shorter of the
    // two lists.
    for (std::size_t i = 0; i < shapes.size() && i < m_materials.size(); ++i) {
        const auto& material = m_materials[i];
        if (!shapes[i] || !material)
            continue;
        const float f = material->get_front_emission() ? material->get_front_emission()->power() : 0.0f;
        const float b = material->get_back_emission() ? material->get_back_emission()->power() : 0.0f;
        if (f == 0.0f && b == 0.0f)
            continue;

        primitives.clear();
        shapes[i]->add_emitters(placement, primitives);
        float area = 0.0f;
        for (const auto& p : primitives)
            area += p.area;
        // Primitives whose areas add up to zero or NaN give no emitters, which also keeps 1 / area
        // finite.
        if (!(area > 0.0f))
            continue;
        const float r = 1.0f / area;

        // The emission's power is spread over the primitives in proportion to their areas,
        // per side; only oriented primitives have a back side.
        for (const auto& p : primitives) {
            // A primitive is oriented when any of its normal's x, y, z components is non-zero. The
            // w lane is masked off.
            const bool oriented = simd::movemask(p.normal != float4(0.0f)) & 0x7;
            // Each side's power is split by area share. With f = 8 and primitives of area 1 and 3,
            // the records get 2 and 6.
            if (f != 0.0f)
                records.push_back(make_surface_emitter(p.lower, p.upper, p.normal, f * p.area * r, std::int32_t(i),
                                                       p.prim_id, p.p0, p.p1, p.p2));
            // The back record has the flipped normal, and back_face_bit in its primitive id marks
            // the side for sample_emitter.
            if (b != 0.0f && oriented)
                records.push_back(make_surface_emitter(p.lower, p.upper, -p.normal, b * p.area * r, std::int32_t(i),
                                                       p.prim_id | back_face_bit, p.p0, p.p1, p.p2));
        }
    }
}

// ---- Emission -------------------------------------------------------------------------
//
// Every emission query places the shapes with transform sample 0. A primitive's front is
// the side its geometric normal points to; the material's front emission serves the front
// side, its back emission the back side.

namespace {

// The radiance `emission` sends from `surface` in the world direction `leaving`. The
// textures get a context of the caller's pool and nothing else.
float4 emitted(i_surface_emission_t* emission, const surface_record_t& surface, const float4& leaving, void* pool)
{
    if (!emission)
        return float4(0.0f);
    path_context_t context;
    context.pool = static_cast<sys::sample_pool*>(pool);
    rgb_spec radiance(0.0f);
    emission_query_t q{&surface, &leaving, &radiance, &context};
    emission->emit(q);
    return radiance.v;
}

float power_of(const plexo::iptr<i_surface_emission_t>& emission) { return emission ? emission->power() : 0.0f; }

bool finite_weight(const float4& w) noexcept
{
    return std::isfinite(w.x()) && std::isfinite(w.y()) && std::isfinite(w.z());
}

// The probabilities of emitting from the front and the back, by the sides' powers.
struct side_choice_t {
    float front, back;
};

side_choice_t side_choice(float f, float b) noexcept
{
    // Turns the two powers into probabilities: f = 3 and b = 1 give 0.75 and 0.25. With both zero,
    // both stay 0.
    const float w = f + b > 0.0f ? 1.0f / (f + b) : 1.0f;
    return {f * w, b * w};
}

// A direction about `n` from the cosine-weighted hemisphere: cos θ = √u₂, φ given.
float4 cosine_direction(const float4& n, float phi, float u2) noexcept
{
    const float cos_theta = std::sqrt(u2), sin_theta = std::sqrt(std::max(0.0f, 1.0f - u2));
    // The tangent comes from whichever cross product with the x or y axis is longer, so an n along
    // either axis still gets a usable tangent.
    const float4 a = simd::cross3(float4(1, 0, 0, 0), n), b = simd::cross3(float4(0, 1, 0, 0), n);
    const float4 t1 = simd::normalize3(simd::dot3(a, a) > simd::dot3(b, b) ? a : b);
    const float4 t2 = simd::normalize3(simd::cross3(t1, n));
    return t1 * (sin_theta * std::cos(phi)) + t2 * (sin_theta * std::sin(phi)) + n * cos_theta;
}

} // namespace

i_shape_t* shape_instance_t::emitting_shape(std::int64_t index, i_material_t*& material) const noexcept
{
    const auto& shapes = m_group->get_shapes();
    // The index must fall inside both the shape list and the material list. A null material is
    // still written to `material`, and then no shape is returned.
    if (index < 0 || std::size_t(index) >= shapes.size() || std::size_t(index) >= m_materials.size())
        return nullptr;
    material = m_materials[std::size_t(index)].get();
    return material ? shapes[std::size_t(index)].get() : nullptr;
}

void shape_instance_t::sample_emitter(const light_sample_query_t& q)
{
    *q.valid = false;
    *q.weight = float4(0.0f);
    q.direction->pdf = 0.0f;
    i_material_t* material = nullptr;
    i_shape_t* shape = emitting_shape(*q.shape, material);
    if (!shape)
        return;

    const math::affine placement = m_transform->get_sample(0);
    // The back-face bit set by add_emission selects the side. It is cleared before the shape sees
    // the primitive id.
    const bool back = *q.primitive & back_face_bit;
    const std::uint32_t prim = *q.primitive & ~back_face_bit;
    bool valid = false;
    shape->sample_solid_angle(
        {&placement, q.position, &prim, q.light_uv, q.surface, q.direction, q.distance, q.is_delta, &valid});
    const float pdf = q.direction->pdf;
    if (!valid || !(pdf > 0.0f) || !std::isfinite(pdf))
        return;
    // The sampled side must face the reference point: d·ng < 0 for the front.
    const float facing = simd::dot3(q.direction->direction, q.surface->ng);
    // The direction runs from the reference point toward the light. So the front must face it
    // against ng, the back along ng, and a grazing direction fails both.
    if (back ? !(facing > 0.0f) : !(facing < 0.0f))
        return;

    surface_record_t& s = *q.surface;
    s.geom_id = std::uint32_t(*q.shape);
    s.instance = static_cast<i_instance_t*>(this);
    s.material = material;
    i_surface_emission_t* emission = (back ? material->get_back_emission() : material->get_front_emission()).get();
    // Radiance is taken toward the reference point, and the weight is that radiance over the
    // solid-angle pdf.
    const float4 radiance = emitted(emission, s, -q.direction->direction, q.pool);
    *q.weight = radiance * simd::rcp(float4(pdf));
    *q.valid = finite_weight(*q.weight);
}

void shape_instance_t::eval_emitter(const light_eval_query_t& q)
{
    *q.valid = false;
    *q.radiance = float4(0.0f);
    *q.pdf = 0.0f;
    const surface_record_t& s = *q.surface;
    i_material_t* material = nullptr;
    // Here the shape index comes from the record's geom_id, which escape and the sampling methods
    // set.
    i_shape_t* shape = emitting_shape(s.geom_id, material);
    if (!shape)
        return;

    // A ray arriving against the geometric normal sees the front.
    const bool front = !(simd::dot3(*q.direction, s.ng) > 0.0f);
    i_surface_emission_t* emission = (front ? material->get_front_emission() : material->get_back_emission()).get();
    *q.radiance = emitted(emission, s, -*q.direction, q.pool);

    const math::affine placement = m_transform->get_sample(0);
    bool valid = false;
    // The density is written straight into q.pdf. It counts only when valid, positive and finite.
    shape->pdf_solid_angle({&placement, q.position, &s, q.direction, q.pdf, &valid});
    *q.valid = valid && *q.pdf > 0.0f && std::isfinite(*q.pdf);
}

void shape_instance_t::sample_emission(const emission_sample_query_t& q)
{
    *q.valid = false;
    *q.weight = float4(0.0f);
    *q.area_pdf = 0.0f;
    q.direction->pdf = 0.0f;
    if (!q.shape || !q.primitive)
        return;
    i_material_t* material = nullptr;
    i_shape_t* shape = emitting_shape(*q.shape, material);
    if (!shape)
        return;

    const side_choice_t p = side_choice(power_of(material->get_front_emission()),
                                        power_of(material->get_back_emission()));
    const math::affine placement = m_transform->get_sample(0);
    // The back-face bit is dropped because the side is picked from the direction sample below.
    const std::uint32_t prim = *q.primitive & ~back_face_bit;
    bool is_delta = false, valid = false;
    shape->sample_area({&placement, &prim, q.position_uv, q.surface, q.area_pdf, &is_delta, &valid});
    if (!valid || !(*q.area_pdf > 0.0f))
        return;
    surface_record_t& s = *q.surface;
    s.geom_id = std::uint32_t(*q.shape);
    s.instance = static_cast<i_instance_t*>(this);
    s.material = material;

    const float u1 = q.direction_uv->x, u2 = q.direction_uv->y;
    // u1 picks the side and is reused for φ. With p.front = 0.75, u1 = 0.3 picks the front with φ
    // = 0.4·2π, while u1 = 0.9 picks the back with φ = (0.9 − 0.75) / 0.25 · 2π = 0.6·2π.
    const bool front = u1 < p.front;
    const float p_side = front ? p.front : p.back;
    // With no power on either side, p.front is 0 and the back is picked with probability 0, so the
    // query stops here.
    if (!(p_side > 0.0f))
        return;
    const float phi = (front ? u1 : u1 - p.front) / p_side * math::two_pi;
    const float4 n = front ? s.ng : -s.ng;
    const float4 w = cosine_direction(n, phi, u2);
    // The directional pdf is cos θ / π, with cos θ = √u₂, times the chance of having picked this
    // side.
    const float pdf = std::sqrt(u2) * math::inv_pi * p_side;
    q.direction->direction = w;
    q.direction->pdf = pdf;

    i_surface_emission_t* emission = (front ? material->get_front_emission() : material->get_back_emission()).get();
    const float4 radiance = emitted(emission, s, w, q.pool);
    // A direction in the surface's plane (u₂ = 0) has density 0: no finite weight.
    *q.weight = radiance * simd::rcp(float4(pdf * *q.area_pdf));
    *q.valid = pdf > 0.0f && finite_weight(*q.weight);
    // An invalid sample reports a zero weight rather than an infinite or NaN one.
    if (!*q.valid)
        *q.weight = float4(0.0f);
}

void shape_instance_t::eval_emission(const emission_pdf_query_t& q)
{
    *q.valid = false;
    *q.area_pdf = 0.0f;
    *q.direction_pdf = 0.0f;
    if (q.radiance)
        *q.radiance = float4(0.0f);
    const surface_record_t& s = *q.surface;
    i_material_t* material = nullptr;
    i_shape_t* shape = emitting_shape(s.geom_id, material);
    if (!shape)
        return;

    const side_choice_t p = side_choice(power_of(material->get_front_emission()),
                                        power_of(material->get_back_emission()));
    const float4& d = *q.direction;
    const float dn = simd::dot3(d, s.ng);
    // Here the direction leaves the surface, so a positive cosine with ng means the front. Zero
    // counts as the back and gives a pdf of 0.
    const bool front = dn > 0.0f;
    const float cos_theta = front ? dn : -dn;
    *q.direction_pdf = cos_theta >= 0.0f ? cos_theta * math::inv_pi * (front ? p.front : p.back) : 0.0f;
    if (q.radiance) {
        i_surface_emission_t* emission = (front ? material->get_front_emission() : material->get_back_emission()).get();
        *q.radiance = emitted(emission, s, d, q.pool);
    }

    const math::affine placement = m_transform->get_sample(0);
    bool valid = false;
    // Validity comes only from the shape's area answer, not from the direction pdf.
    shape->pdf_area({&placement, &s, q.area_pdf, &valid});
    *q.valid = valid;
}

} // namespace VORTA_NS
