#include "shapes/procedural_hair_strands.h"

#include "math/constants.h"
#include "math/rotation.h"
#include "shapes/hair_image_lookup.h"
#include "shapes/tangent_frame.h"

#include "scenix/params.h"

#include <algorithm>
#include <cmath>

namespace VORTA_NS {

namespace {

using simd::float4;
namespace sp = scenix::params;

// The strand frame: z is the growth direction, x the blade normal.
struct strand_frame_t {
    float4 x, y, z;
};

float4 with_w(const float4& v, float w) noexcept { return float4(v.x(), v[1], v[2], w); }

// The tangent-space direction of the root: the image's colour c as 2c − 1, normalised;
// +z without an image, or when the direction is too short to trust (|d|² < 0.1).
float4 tangent_space_direction(const i_image_t* image, const float uv[2])
{
    const float4 z(0, 0, 1, 0);
    if (!has_first_level(image))
        return z;
    const auto c = sample_image_rgb(image, uv[0], uv[1]);
    const float4 d(2 * c[0] - 1, 2 * c[1] - 1, 2 * c[2] - 1, 0);
    return simd::dot3(d, d) < 0.1f ? z : simd::normalize3(d);
}

// A direction drawn uniformly (by solid angle) in the cone of half-angle
// fuzziness·π/2 around h.
float4 cone_direction(const float4& h, float fuzziness, hair_random_t& random)
{
    float uc = random.next_float();
    const float uphi = random.next_float();
    if (uc < 0.0001f)
        uc = 0.0001f;
    const float theta_max = fuzziness * math::half_pi;
    const float cos_theta = 1.0f - uc * (1.0f - std::cos(theta_max));
    const float sin_theta = std::sqrt(std::max(1.0f - cos_theta * cos_theta, 0.0f));
    const float phi = uphi * math::two_pi;
    const tangent_pair_t f = tangent_frame(h);
    return (std::cos(phi) * sin_theta) * f.a + (std::sin(phi) * sin_theta) * f.b + cos_theta * h;
}

strand_frame_t frame_along(const float4& l, const float4& h)
{
    if (std::fabs(1.0f - simd::dot3(l, h)) > 0.001f) {
        const float4 y = simd::normalize3(simd::cross3(l, h));
        return {simd::normalize3(simd::cross3(y, l)), y, l};
    }
    const tangent_pair_t f = tangent_frame(l);
    return {f.a, f.b, l};
}

// Turns the frame towards g by the fraction gravity/N of the angle α between them (all of
// it when that is larger); a frame (anti)parallel to g stays. α comes from the sine and the
// cosine together: the arc cosine alone turns a cosine one rounding step below 1 into an
// angle of 3.5e-4 about an axis that is mere rounding noise.
void bend(strand_frame_t& f, const float4& g, float gravity, int n)
{
    const float4 axis = simd::cross3(f.z, g);
    const float sine = std::sqrt(simd::dot3(axis, axis));
    if (!(sine > 1e-9f))
        return;
    const float alpha = std::atan2(sine, simd::dot3(f.z, g));
    const float step = alpha * gravity / float(n);
    const float beta = step > alpha ? alpha : step;
    const math::matrix3 r = math::rotation_matrix(axis * (1.0f / sine), beta);
    f.x = math::apply(r, f.x);
    f.y = math::apply(r, f.y);
    f.z = math::apply(r, f.z);
}

class strand_writer {
public:
    strand_writer(hair_arrays_t& arrays, bool blade) : m_arrays(arrays), m_blade(blade) {}

    void point(const float4& p, float radius, const strand_frame_t& f)
    {
        m_arrays.vertices.push_back({p.x(), p[1], p[2], radius});
        if (m_blade)
            m_arrays.normals.push_back({f.x.x(), f.x[1], f.x[2]});
    }
    // The segment that starts two points before the end, on the strand numbered by the
    // curve uvs written so far.
    void segment()
    {
        m_arrays.curve_ids.push_back(std::uint32_t(m_arrays.curve_uvs.size()));
        m_arrays.indices.push_back(std::uint32_t(m_arrays.vertices.size() - 2));
    }
    void finish(const float uv[2]) { m_arrays.curve_uvs.push_back({uv[0], uv[1]}); }

private:
    hair_arrays_t& m_arrays;
    bool m_blade;
};

} // namespace

float4 named_direction(const plexo::ustring& name, const float4& n) noexcept
{
    if (name == sp::_pos_normal_)
        return with_w(n, 0);
    if (name == sp::_neg_normal_)
        return with_w(-n, 0);
    if (name == sp::_pos_x_axis_)
        return float4(1, 0, 0, 0);
    if (name == sp::_neg_x_axis_)
        return float4(-1, 0, 0, 0);
    if (name == sp::_pos_y_axis_)
        return float4(0, 1, 0, 0);
    if (name == sp::_neg_y_axis_)
        return float4(0, -1, 0, 0);
    if (name == sp::_pos_z_axis_)
        return float4(0, 0, 1, 0);
    return float4(0, 0, -1, 0);
}

void grow_strand(const hair_root_t& root, const strand_params_t& params, const strand_images_t& images,
                 const float4& centre, hair_random_t& random, hair_arrays_t& arrays)
{
    const int n = params.segment_count;
    if (n < 1)
        return;
    const float4 g = named_direction(params.gravity_dir, root.normal);
    const float4 a = named_direction(params.dir_align, root.normal);
    const float4 d = tangent_space_direction(images.direction, root.uv);
    const tangent_pair_t ta = tangent_frame(a);
    const float4 h = d.x() * ta.a + d[1] * ta.b + d[2] * a;

    const float s = sample_image_gray(images.length_scale, root.uv[0], root.uv[1]);
    const double u = random.next();
    const float scaled = s * params.length;
    const float length = float(((u * 2.0 - 1.0) * double(params.length_fuzziness) + 1.0) * double(scaled));
    if (!(length > 0.0f))
        return;
    const float sigma = length / float(n);

    const float4 l = cone_direction(h, params.direction_fuzziness, random);
    strand_frame_t f = frame_along(l, h);

    const float r0 = params.start_radius, r1 = params.end_radius;
    strand_writer out(arrays, params.blade);
    float4 p = with_w(root.position - centre, 0);
    out.point(p - sigma * l, r0, f);
    out.point(p, r0, f);
    for (int i = 0; i < n; ++i) {
        bend(f, g, params.gravity, n);
        out.segment();
        p = p + sigma * f.z;
        out.point(p, (r1 - r0) * (float(i + 1) / float(n)) + r0, f);
    }
    bend(f, g, params.gravity, n);
    p = p + sigma * f.z;
    out.point(p, r1, f);
    out.finish(root.uv);
}

} // namespace VORTA_NS
