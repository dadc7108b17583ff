/*
 * Samples points uniformly by area over a mesh's triangles in world space. mesh_triangles turns
 * triangle or quad index lists into triangles and drops faces with out-of-range indices.
 * make_triangle_sampler builds a sampler that precomputes a cumulative area table. sample then
 * picks a triangle with `u` and a point inside it with `uv`, returning position, normal and
 * interpolated uv.
 */
#include "surface_sampler.h"

#include <algorithm>
#include <cmath>

namespace scenix {

surface_sampler_t::~surface_sampler_t() = default;

namespace detail {

namespace {

// A zero vector is returned unchanged rather than divided by zero.
math::vec3f unit(const math::vec3f& v)
{
    const float l = std::sqrt(dot(v, v));
    return l > 0.f ? v * (1.f / l) : v;
}

// World-space triangles with a cumulative area table: cdf[i] is the area of triangles
// 0..i-1, cdf.back() the total.
class triangle_sampler_t final : public surface_sampler_t {
public:
    // Each triangle's area is half the length of its edge cross product. For example, areas 1 and
    // 3 give cdf {0, 1, 4}. A zero-area triangle adds an empty interval and is never picked.
    triangle_sampler_t(const matrix_t& world, triangle_source_t source) : m_world(world), m_source(std::move(source))
    {
        m_cdf.reserve(m_source.triangles.size() + 1);
        m_cdf.push_back(0.);
        for (const auto& t : m_source.triangles) {
            const math::vec3f p0 = corner(t[0]), p1 = corner(t[1]), p2 = corner(t[2]);
            const math::vec3f n = cross(p1 - p0, p2 - p0);
            m_cdf.push_back(m_cdf.back() + 0.5 * std::sqrt(double(dot(n, n))));
        }
    }

    float area() const override { return float(m_cdf.back()); }

    surface_sample_t sample(float u, const math::vec2f& uv) const override
    {
        surface_sample_t s{};
        // An empty or zero-area mesh gives the value-initialized sample.
        if (m_source.triangles.empty() || m_cdf.back() <= 0.)
            return s;
        const std::size_t k = pick(u);
        const auto& t = m_source.triangles[k];
        // Uniform barycentrics: b0 = 1 − √ξ1, b1 = ξ2·√ξ1.
        const float r = std::sqrt(std::clamp(uv[0], 0.f, 1.f));
        const float b0 = 1.f - r, b1 = std::clamp(uv[1], 0.f, 1.f) * r, b2 = 1.f - b0 - b1;
        const math::vec3f p0 = corner(t[0]), p1 = corner(t[1]), p2 = corner(t[2]);
        const math::vec3f p = p0 * b0 + p1 * b1 + p2 * b2;
        // The face normal follows the winding. It is replaced by interpolated vertex normals only
        // when there is one normal per position and the transformed result is nonzero.
        math::vec3f n = cross(p1 - p0, p2 - p0);
        if (const auto* ns = m_source.normals; ns && ns->size() == m_source.positions->size()) {
            const math::vec3f m = (*ns)[t[0]] * b0 + (*ns)[t[1]] * b1 + (*ns)[t[2]] * b2;
            const math::vec3f w = transform_normal(m_world, m);
            if (dot(w, w) > 0.f)
                n = w;
        }
        n = unit(n);
        s.position = {p[0], p[1], p[2], 1.f};
        s.normal = {n[0], n[1], n[2], 0.f};
        // Without one uv per position, the uv stays zero.
        if (const auto* uvs = m_source.uvs; uvs && uvs->size() == m_source.positions->size()) {
            const math::vec4f t0 = (*uvs)[t[0]], t1 = (*uvs)[t[1]], t2 = (*uvs)[t[2]];
            s.uv = {t0[0] * b0 + t1[0] * b1 + t2[0] * b2, t0[1] * b0 + t1[1] * b1 + t2[1] * b2};
        }
        return s;
    }

private:
    math::vec3f corner(std::uint32_t i) const { return transform_point(m_world, (*m_source.positions)[i]); }

    // With cdf {0, 1, 4}, u 0.5 gives target 2, and upper_bound finds 4, so k is 1. u 1 reaches
    // the end, giving k 2, which the min clamps back to 1.
    std::size_t pick(float u) const
    {
        const double target = std::clamp(double(u), 0., 1.) * m_cdf.back();
        const auto it = std::upper_bound(m_cdf.begin() + 1, m_cdf.end(), target);
        const std::size_t k = std::size_t(it - m_cdf.begin()) - 1;
        return std::min(k, m_source.triangles.size() - 1);
    }

    matrix_t m_world;
    triangle_source_t m_source;
    std::vector<double> m_cdf;
};

} // namespace

// A quad a, b, c, d is split along a–c into (a, b, c) and (a, c, d). A trailing incomplete face is
// ignored.
std::vector<std::array<std::uint32_t, 3>> mesh_triangles(const std::vector<std::uint32_t>& indices, std::size_t positions, bool quads)
{
    std::vector<std::array<std::uint32_t, 3>> out;
    const std::size_t n = quads ? 4 : 3;
    out.reserve(indices.size() / n * (quads ? 2 : 1));
    for (std::size_t f = 0; f + n <= indices.size(); f += n) {
        if (!std::all_of(indices.begin() + f, indices.begin() + f + n, [&](std::uint32_t i) { return i < positions; }))
            continue;
        out.push_back({indices[f], indices[f + 1], indices[f + 2]});
        if (quads)
            out.push_back({indices[f], indices[f + 2], indices[f + 3]});
    }
    return out;
}

std::shared_ptr<surface_sampler_t> make_triangle_sampler(const matrix_t& world, triangle_source_t source)
{
    return std::make_shared<triangle_sampler_t>(world, std::move(source));
}

} // namespace detail
} // namespace scenix
