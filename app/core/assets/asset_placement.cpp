/*
 * Works out where a dropped asset lands and writes the result as `_srt_` parameters.
 * compute_placement takes the pick point and normal from placement_point and draws a scale. It
 * scales the box, then derives the anchor offset and the direction and draws three angles. It
 * composes placement_matrix and splits the matrix back into scale, rotation and translation
 * through set_srt_params. Every float setting goes through placement_float, which clamps it into
 * the static placement_fields table's range or falls back. sanitize_placement_settings applies the
 * same ranges to a map in place. The random values come from the process-wide random_draw
 * sequence, in a fixed order.
 */
#include "app/core/assets/asset_placement.h"

#include "app/core/assets/random_draws.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/geometry/srt_decomposition.h"

#include "math/affine.h"
#include "math/rotation.h"

#include "scenix/params.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace math = VORTA_NS::math;
namespace simd = VORTA_NS::simd;
namespace pk = placement_key;
namespace sp = scenix::params;
using scenix::math::vec3f;

namespace {

// Multiplying degrees by this gives radians (π/180).
constexpr float degrees_to_radians = 0.017453292f;
constexpr float float_max = std::numeric_limits<float>::max();

simd::float4 to_float4(const vec3f& v) noexcept { return simd::float4(v[0], v[1], v[2], 0.f); }
vec3f to_vec3f(const simd::float4& v) noexcept { return vec3f(v.x(), v.y(), v.z()); }

// Uses three components only, matching vectors padded with w = 0 elsewhere.
float dot(const vec3f& a, const vec3f& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool finite(const vec3f& v) noexcept { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Maps each column of `b` through `a`, so (a·b)·v = a·(b·v). This is the order the rotation chain
// in placement_matrix depends on.
math::matrix3 operator*(const math::matrix3& a, const math::matrix3& b) noexcept
{
    return {math::apply(a, b.x), math::apply(a, b.y), math::apply(a, b.z)};
}

// A linear search over the small table. An unknown key throws, and only the table's own keys are
// passed here.
const placement_field_t& field_of(const plexo::ustring& key)
{
    for (const placement_field_t& f : placement_fields())
        if (f.key == key)
            return f;
    throw std::logic_error("no placement field " + std::string(key.c_str()));
}

// The anchor of one axis of the scaled box: where that axis' alignment puts the origin.
float anchor(const plexo::any_map& settings, const plexo::ustring& key, float lo, float hi)
{
    // A missing key, or any value other than the three handled, anchors at 0: the asset's own
    // origin. For example, a box spanning x from −1 to 3 with `_center_` anchors at 1.
    plexo::ustring align = sp::_pivot_;
    try_get_param(settings, key, align);
    if (align == sp::_center_)
        return (lo + hi) * 0.5f;
    if (align == sp::_min_)
        return lo;
    if (align == sp::_max_)
        return hi;
    return 0.f;
}

} // namespace

std::span<const placement_field_t> placement_fields()
{
    // Made on first use: the keys are objects of another file, and the order in which the
    // objects of different files are made at start-up is unspecified.
    static const placement_field_t fields[] = {
        {pk::x_bias, -float_max, float_max, 0.f},  {pk::y_bias, -float_max, float_max, 0.f},
        {pk::z_bias, -float_max, float_max, 0.f},  {pk::x_rnd_rot_min, -360.f, 360.f, 0.f},
        {pk::x_rnd_rot_max, -360.f, 360.f, 1.f},   {pk::y_rnd_rot_min, -360.f, 360.f, 0.f},
        {pk::y_rnd_rot_max, -360.f, 360.f, 1.f},   {pk::z_rnd_rot_min, -360.f, 360.f, 0.f},
        {pk::z_rnd_rot_max, -360.f, 360.f, 1.f},   {pk::rnd_sc_min, 0.001f, 1e9f, 1.f},
        {pk::rnd_sc_max, 0.001f, 1e9f, 1.f},
    };
    return fields;
}

float placement_float(const plexo::any_map& settings, const placement_field_t& field)
{
    // For example, rnd sc min stored as 0 clamps to 0.001, while a NaN or a missing key gives the
    // fallback 1.
    float value = field.fallback;
    if (!try_get_param(settings, field.key, value) || !std::isfinite(value))
        return field.fallback;
    return std::clamp(value, field.lowest, field.highest);
}

void sanitize_placement_settings(plexo::any_map& settings)
{
    for (const placement_field_t& field : placement_fields()) {
        // Only keys found as floats are touched, and absent keys are not added.
        float* value = find_param<float>(settings, field.key);
        if (!value)
            continue;
        if (std::isfinite(*value))
            *value = std::clamp(*value, field.lowest, field.highest);
        else
            settings.erase(field.key);
    }
}

namespace {

math::matrix3 rotation_between_3(const vec3f& from, const vec3f& to) noexcept
{
    const simd::float4 f = to_float4(from), t = to_float4(to);
    const float c = simd::dot3(f, t);
    // Rounding can push the cosine just past ±1. The clamp keeps acos from returning NaN.
    const float angle = std::acos(std::clamp(c, -1.f, 1.f));
    simd::float4 axis = simd::normalize3(simd::cross3(f, t));
    // Near parallel or opposite vectors have a cross product close to zero, so its direction is
    // meaningless.
    if (std::fabs(c) > 0.999f) {
        // Nearly parallel: the cross product says nothing, take a fixed perpendicular.
        const simd::float4 about_x(0.f, -from[2], from[1], 0.f); // X × from
        const simd::float4 about_y(from[2], 0.f, -from[0], 0.f); // Y × from
        // The longer of the two cross products is the better-conditioned perpendicular. For from =
        // +Z both have length 1, the tie picks about_y = (1, 0, 0), and the result turns about +X.
        axis = simd::normalize3(simd::dot3(about_x, about_x) > simd::dot3(about_y, about_y) ? about_x : about_y);
    }
    return math::rotation_matrix(axis, angle);
}

} // namespace

scenix::matrix_t rotation_between(const vec3f& from, const vec3f& to) noexcept
{
    const math::matrix3 r = rotation_between_3(from, to);
    scenix::matrix_t m;
    // Only the three rotation columns are written. `c[3]` keeps matrix_t's default.
    m.c[0] = {r.x.x(), r.x.y(), r.x.z(), 0.f};
    m.c[1] = {r.y.x(), r.y.y(), r.y.z(), 0.f};
    m.c[2] = {r.z.x(), r.z.y(), r.z.z(), 0.f};
    return m;
}

void placement_point(const vorta::ray& ray, const vorta::hit_t& hit, vec3f& point, vec3f& normal) noexcept
{
    // An infinite t marks a miss.
    if (hit.t != std::numeric_limits<float>::infinity()) {
        point = hit.position;
        normal = hit.normal;
        return;
    }
    point = vec3f(0.f, 0.f, 0.f);
    normal = vec3f(0.f, 0.f, 1.f);
    const vec3f& o = ray.origin;
    const vec3f& d = ray.direction;
    // A flat ray (|d.z| ≤ 0.0001), or a plane behind the origin (t < 0), keeps the origin. For
    // example, origin (0, 0, 10) with direction (0, 0.6, −0.8) gives t = 12.5 and ground (0, 7.5,
    // 0).
    if (std::fabs(d[2]) > 0.0001f) {
        const float t = -o[2] / d[2];
        const vec3f ground(o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]);
        if (t >= 0.f && finite(ground))
            point = ground;
    }
}

vec3f placement_offset(const scenix::box_t& scaled_box, const plexo::any_map& settings)
{
    const plexo::ustring* align_keys[3] = {&pk::x_align, &pk::y_align, &pk::z_align};
    const plexo::ustring* bias_keys[3] = {&pk::x_bias, &pk::y_bias, &pk::z_bias};
    // An asset without geometry has no box to align: its pivot goes to the point.
    const bool empty = scaled_box.empty() || !finite(scaled_box.min) || !finite(scaled_box.max);
    vec3f offset(0.f, 0.f, 0.f);
    for (int i = 0; i < 3; ++i) {
        const float a = empty ? 0.f : anchor(settings, *align_keys[i], scaled_box.min[i], scaled_box.max[i]);
        // The bias is added after the negation and is not scaled. With a scaled z span of 0..2,
        // `_max_` and a z bias of 0.5, O.z = −2 + 0.5 = −1.5.
        offset[i] = -a + placement_float(settings, field_of(*bias_keys[i]));
    }
    return offset;
}

vec3f alignment_direction(const plexo::ustring& align, const vec3f& normal)
{
    if (align == sp::_pos_normal_)
        return normal;
    if (align == sp::_neg_normal_)
        return {-normal[0], -normal[1], -normal[2]};
    if (align == sp::_pos_x_axis_)
        return {1.f, 0.f, 0.f};
    if (align == sp::_neg_x_axis_)
        return {-1.f, 0.f, 0.f};
    if (align == sp::_pos_y_axis_)
        return {0.f, 1.f, 0.f};
    if (align == sp::_neg_y_axis_)
        return {0.f, -1.f, 0.f};
    if (align == sp::_neg_z_axis_)
        return {0.f, 0.f, -1.f};
    return {0.f, 0.f, 1.f};
}

vec3f placement_direction(const plexo::any_map& settings, const vec3f& normal, const vec3f& ray_direction)
{
    plexo::ustring align; // missing: +Z
    try_get_param(settings, sp::_dir_align_, align);
    if (align == sp::_normal_)
        return dot(normal, ray_direction) < 0.f ? normal : vec3f(-normal[0], -normal[1], -normal[2]);
    return alignment_direction(align, normal);
}

scenix::matrix_t placement_matrix(const vec3f& point, const vec3f& direction, const vec3f& angles, const vec3f& offset,
                                  float scale)
{
    const math::matrix3 rz = math::rotation_matrix(simd::float4(0.f, 0.f, 1.f, 0.f), angles[2] * degrees_to_radians);
    const math::matrix3 ry = math::rotation_matrix(simd::float4(0.f, 1.f, 0.f, 0.f), angles[1] * degrees_to_radians);
    const math::matrix3 rx = math::rotation_matrix(simd::float4(1.f, 0.f, 0.f, 0.f), angles[0] * degrees_to_radians);
    // Applied to a vector, Rz acts first, then Ry, then Rx, and last the turn from +Z to
    // `direction`.
    const math::matrix3 r = rotation_between_3(vec3f(0.f, 0.f, 1.f), direction) * rx * ry * rz;
    // (R · S(s), P + R · O): the product of T(P) · R · T(O) · S(s).
    const simd::float4 s(scale);
    const simd::float4 columns[3] = {r.x * s, r.y * s, r.z * s};
    // Scaling each column gives R·S, and the translation is P + R·O. For example, with R as
    // identity, s = 2, O = (0, 0, −1) and P = (5, 0, 0), a point p lands at 2p + (5, 0, −1).
    const vec3f t = to_vec3f(to_float4(point) + math::apply(r, to_float4(offset)));
    scenix::matrix_t m;
    for (int k = 0; k < 3; ++k)
        m.c[k] = {columns[k].x(), columns[k].y(), columns[k].z(), 0.f};
    m.c[3] = {t[0], t[1], t[2], 1.f};
    return m;
}

float draw_between(float lo, float hi) noexcept
{
    // The multiply comes before the divide. With lo 10, hi 30 and a draw of half the maximum, the
    // result is 20. lo > hi still yields values between the two.
    return (static_cast<float>(random_draw()) * (hi - lo)) / static_cast<float>(random_draw_max) + lo;
}

void set_srt_params(const scenix::matrix_t& m, plexo::any_map& out)
{
    srt_t srt;
    if (!decompose_srt(m, srt)) {
        // Only reachable with non-finite input; keep what can be kept rather than a NaN.
        srt = srt_t{};
        const vec3f t(m.c[3][0], m.c[3][1], m.c[3][2]);
        if (finite(t))
            srt.translation = t;
    }
    // Clearing first keeps stale keys from an earlier transform type out of the result.
    out.clear();
    out[sp::_xform_type_] = sp::_srt_;
    out[sp::_scale_] = srt.scale;
    out[sp::_rotation_] = srt.rotation;
    out[sp::_translation_] = srt.translation;
}

void compute_placement(const scenix::box_t& box, const vorta::ray& ray, const vorta::hit_t& hit,
                       const plexo::any_map& settings, plexo::any_map& out)
{
    vec3f point, normal;
    placement_point(ray, hit, point, normal);

    // The scale is drawn before the angles, and the box is scaled before the offset. This is
    // because anchors are taken in scaled units while the bias is not.
    const float scale = draw_between(placement_float(settings, field_of(pk::rnd_sc_min)),
                                     placement_float(settings, field_of(pk::rnd_sc_max)));
    scenix::box_t scaled = box;
    for (int i = 0; i < 3; ++i) {
        scaled.min[i] = box.min[i] * scale;
        scaled.max[i] = box.max[i] * scale;
    }
    const vec3f offset = placement_offset(scaled, settings);
    const vec3f direction = placement_direction(settings, normal, ray.direction);

    const plexo::ustring* limits[3][2] = {{&pk::x_rnd_rot_min, &pk::x_rnd_rot_max},
                                          {&pk::y_rnd_rot_min, &pk::y_rnd_rot_max},
                                          {&pk::z_rnd_rot_min, &pk::z_rnd_rot_max}};
    vec3f angles;
    // The angles are drawn in X, Y, Z order, each within its clamped rotation limits.
    for (int i = 0; i < 3; ++i)
        angles[i] = draw_between(placement_float(settings, field_of(*limits[i][0])),
                                 placement_float(settings, field_of(*limits[i][1])));

    set_srt_params(placement_matrix(point, direction, angles, offset, scale), out);
}

} // namespace app
