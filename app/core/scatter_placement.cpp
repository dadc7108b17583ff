/*
 * Builds one scatter instance's placement as an SRT parameter map, with the vector and rotation
 * math written out here. Each axis offset is the anchor of the scaled asset box plus a fixed bias
 * and a random spread. A direction is chosen from the entry's alignment, and three random angles
 * are given in degrees. The matrix applies, from right to left: scale, offset, the z, y and x
 * rotations, the turn of +Z onto the direction, and the move to the point. decompose_srt then
 * splits it into scale, rotation and translation.
 */
#include "app/core/scatter_placement.h"

#include "app/core/param_access.h"
#include "app/core/scatter_settings.h"
#include "app/core/srt_decomposition.h"

#include "scenix/matrix.h"
#include "scenix/params.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace sp = scenix::params;
using scenix::math::vec3f;

namespace {

// π / 180, turning the entry's degrees into the radians that cos and sin take.
constexpr float degrees_to_radians = 0.017453292f;

float read_float(const plexo::any_map& entry, const char* key, float fallback)
{
    float value = fallback;
    try_get_param(entry, plexo::ustring(key), value);
    return value;
}

plexo::ustring read_ustring(const plexo::any_map& entry, const plexo::ustring& key)
{
    plexo::ustring value;
    try_get_param(entry, key, value);
    return value;
}

// lo + u·(hi − lo), the range taken in single precision and the product in double.
float draw_between(std::mt19937& generator, float lo, float hi)
{
    return float(double(hi - lo) * next_canonical(generator) + double(lo));
}

vec3f direction_of(const plexo::ustring& align, const vec3f& normal)
{
    // Any value not matched below, the empty one included, gives +Z.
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
    if (align == sp::_pos_normal_)
        return normal;
    if (align == sp::_neg_normal_)
        return vec3f(0.f, 0.f, 0.f) - normal;
    return {0.f, 0.f, 1.f};
}

// -anchor along one axis of the scaled box.
float anchor_offset(const plexo::ustring& align, float lo, float hi)
{
    // For a scaled box from −1 to 3: centre gives −1, min gives 1, max gives −3, and any other
    // value gives 0, leaving the asset's origin at the point.
    if (align == sp::_center_)
        return -(lo + hi) * 0.5f;
    if (align == sp::_min_)
        return -lo;
    if (align == sp::_max_)
        return -hi;
    return 0.f;
}

scenix::matrix_t scale_matrix(float s)
{
    // Only the three diagonal entries are written; the rest stays as matrix_t's default
    // constructor leaves it.
    scenix::matrix_t m;
    for (int i = 0; i < 3; ++i)
        m.c[i][i] = s;
    return m;
}

vec3f cross(const vec3f& a, const vec3f& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const vec3f& a, const vec3f& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

vec3f unit(const vec3f& v)
{
    const float l = std::sqrt(dot(v, v));
    // A zero-length vector comes back unchanged instead of being divided by zero.
    return l > 0.f ? vec3f(v[0] / l, v[1] / l, v[2] / l) : v;
}

// The right-handed rotation by `angle` (radians) about `axis`, as a matrix.
scenix::matrix_t rotation_about(const vec3f& axis_in, float angle)
{
    const vec3f u = unit(axis_in);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.f - c;
    scenix::matrix_t m;
    // Each m.c[i] is the image of one axis. About +Z by 90° (c 0, s 1), c[0] is (0, 1, 0), so x
    // turns onto y.
    m.c[0] = {c + u[0] * u[0] * t, u[0] * u[1] * t + u[2] * s, u[0] * u[2] * t - u[1] * s, 0.f};
    m.c[1] = {u[0] * u[1] * t - u[2] * s, c + u[1] * u[1] * t, u[1] * u[2] * t + u[0] * s, 0.f};
    m.c[2] = {u[0] * u[2] * t + u[1] * s, u[1] * u[2] * t - u[0] * s, c + u[2] * u[2] * t, 0.f};
    return m;
}

// The rotation that turns +Z into `to`; near-parallel directions turn about a fixed axis.
scenix::matrix_t rotation_from_z(const vec3f& to_in)
{
    const vec3f from(0.f, 0.f, 1.f);
    const vec3f to = unit(to_in);
    const float c = dot(from, to);
    // The clamp keeps acos defined when rounding pushes the dot product slightly past ±1.
    const float angle = std::acos(std::clamp(c, -1.f, 1.f));
    vec3f axis = unit(cross(from, to));
    // Near ±Z the cross product is close to zero and gives no usable axis. With from = +Z, a is
    // (0, −1, 0) and b is (1, 0, 0); their lengths are equal, so b wins, and a direction of −Z
    // turns 180° about +X.
    if (std::fabs(c) > 0.999f) {
        const vec3f a(0.f, -from[2], from[1]);
        const vec3f b(from[2], 0.f, -from[0]);
        axis = unit(dot(a, a) > dot(b, b) ? a : b);
    }
    return rotation_about(axis, angle);
}

} // namespace

void compute_instance_placement(std::mt19937& generator, const vec3f& box_min, const vec3f& box_max, const vec3f& point,
                                const vec3f& normal, const plexo::any_map& entry, plexo::any_map& out)
{
    // Scale is the first draw; the defaults of 1 still use it.
    const float s = draw_between(generator, read_float(entry, "rnd sc min", 1.f), read_float(entry, "rnd sc max", 1.f));

    static const char* const align_keys[3] = {"x align", "y align", "z align"};
    static const char* const bias_keys[3] = {"x bias", "y bias", "z bias"};
    static const char* const rnd_bias_keys[3] = {"x rnd bias", "y rnd bias", "z rnd bias"};
    vec3f offset(0.f, 0.f, 0.f);
    for (int i = 0; i < 3; ++i) {
        // The offset is applied after scale_matrix in the product, so the anchor must be measured
        // on the box scaled by s.
        const float anchor = anchor_offset(read_ustring(entry, plexo::ustring(align_keys[i])), box_min[i] * s, box_max[i] * s);
        const float fixed = anchor + read_float(entry, bias_keys[i], 0.f);
        const float spread = read_float(entry, rnd_bias_keys[i], 0.f);
        // The random shift covers [−spread/2, spread/2) around the anchor plus fixed bias, and one
        // draw is used per axis even when the spread is 0.
        offset[i] = float(double(fixed) + (next_canonical(generator) - 0.5) * double(spread));
    }

    const vec3f direction = direction_of(read_ustring(entry, sp::_dir_align_), normal);

    static const char* const rot_min_keys[3] = {"x rnd rot min", "y rnd rot min", "z rnd rot min"};
    static const char* const rot_max_keys[3] = {"x rnd rot max", "y rnd rot max", "z rnd rot max"};
    float angles[3];
    // Angles are drawn in degrees and turned into radians below.
    for (int i = 0; i < 3; ++i)
        angles[i] = draw_between(generator, read_float(entry, rot_min_keys[i], 0.f), read_float(entry, rot_max_keys[i], 1.f));

    const scenix::matrix_t rx = rotation_about({1.f, 0.f, 0.f}, angles[0] * degrees_to_radians);
    const scenix::matrix_t ry = rotation_about({0.f, 1.f, 0.f}, angles[1] * degrees_to_radians);
    const scenix::matrix_t rz = rotation_about({0.f, 0.f, 1.f}, angles[2] * degrees_to_radians);
    // Matrices apply right to left: scale, then offset, then the z, y and x rotations about the
    // local axes, then +Z turned onto the direction, then the move to the surface point.
    const scenix::matrix_t m = scenix::translation_matrix(point) * rotation_from_z(direction) * rx * ry * rz *
                               scenix::translation_matrix(offset) * scale_matrix(s);

    srt_t srt;
    decompose_srt(m, srt);
    // The map is cleared first so that no key from an earlier use survives.
    out.clear();
    out[sp::_xform_type_] = sp::_srt_;
    out[sp::_scale_] = srt.scale;
    out[sp::_rotation_] = srt.rotation;
    out[sp::_translation_] = srt.translation;
}

} // namespace app
