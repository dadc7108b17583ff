// Normal mapping and the null displacement's frame: the mapped normal turned to the side
// of the geometric normal, the tangent frame rebuilt from the hit's tangent, and a finite,
// orthonormal frame in the degenerate cases.
#include "base/surface_record.h"
#include "ids.h"
#include "shapes/displacement_context.h"
#include "surface/normal_mapping.h"
#include "surface/null_displacement.h"
#include "bsdf/surface_queries.h"
#include "textures/color.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VORTA_NS;

namespace {

// Directions carry w = 0; `unit` normalises only the three spatial lanes.
float4 v3(float x, float y, float z) { return float4(x, y, z, 0.0f); }
float4 unit(float x, float y, float z) { return simd::normalize3(v3(x, y, z)); }

// Wraps the constant colour m as a texture and asks it for its surface-normal interface, so every
// lookup of the map returns m wherever the hit lies. The normal mapping built on it is handed back
// through its normal-displacement interface.
plexo::iptr<i_normal_displacement_t> mapping_with(const float4& m)
{
    plexo::iptr<i_param_t> tex;
    color_t::create(tex, m);
    auto normal = plexo::iptr<i_surface_normal_t>::query(tex, iid_surface_normal);
    return plexo::iptr<i_normal_displacement_t>::query(normal_mapping_t::create(normal), iid_normal_displacement);
}

// The derivatives are fixed, distinct, non-zero values, so a test can check that they reach the
// frame unchanged.
surface_record_t hit_with(const float4& s, const float4& t, const float4& n, const float4& ng)
{
    surface_record_t h;
    h.s = s;
    h.t = t;
    h.ns = n;
    h.ng = ng;
    h.dndu = v3(0.1f, 0.2f, 0.3f);
    h.dndv = v3(-0.3f, 0.0f, 0.5f);
    return h;
}

// The frame starts as the world axes with zero derivatives. Any field make_frame leaves alone
// shows up as a world axis or as zero.
bsdf_frame_t make_frame(i_normal_displacement_t& d, const surface_record_t& h)
{
    // the principled material hands in the world axes
    bsdf_frame_t f{v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 1), float4(0.0f), float4(0.0f)};
    normal_displacement_query_t q{&h, &f, nullptr};
    d.make_frame(q);
    return f;
}

// With s and n unit and orthogonal, a dot of 1 between s×t and n forces n = s×t. That also makes t
// orthogonal to n and right-handed without a separate check.
void expect_orthonormal(const bsdf_frame_t& f, const std::string& what)
{
    for (const float4* v : {&f.s, &f.t, &f.n}) {
        EXPECT_TRUE(std::isfinite(v->x()) && std::isfinite(v->y()) && std::isfinite(v->z())) << what;
        EXPECT_NEAR(simd::dot3(*v, *v), 1.0f, 1e-5f) << what;
    }
    EXPECT_NEAR(simd::dot3(f.s, f.t), 0.0f, 1e-5f) << what;
    EXPECT_NEAR(simd::dot3(f.s, f.n), 0.0f, 1e-5f) << what;
    const float4 c = simd::cross3(f.s, f.t);
    EXPECT_NEAR(simd::dot3(c, f.n), 1.0f, 1e-5f) << what << ": right-handed";
}

TEST(normal_mapping, frames)
{
    const float4 x = v3(1, 0, 0), y = v3(0, 1, 0), z = v3(0, 0, 1);
    // tilted_n = normalize(0.3, 0, 1), and tilted_s is x with its part along tilted_n removed.
    // This gives a unit tangent in the xz plane perpendicular to tilted_n.
    const float4 tilted_n = unit(0.3f, 0.0f, 1.0f);
    const float4 tilted_s = simd::normalize3(x - tilted_n * tilted_n.x());
    struct row {
        const char* what;
        float4 m;  // tangent-space normal
        surface_record_t hit;
        float4 expect_n;
        float4 expect_s;  // zero: only orthonormality is checked
    };
    // Example from "tilted map": m = (0.6, 0, 0.8) in the frame (x, y, z) gives n = m. Then x −
    // 0.6·n = (0.64, 0, −0.48), which normalises to s = (0.8, 0, −0.6). In the rows with a zero
    // expect_s, the hit's tangent lies along the resulting normal and cannot be projected.
    const row rows[] = {
        {"straight up keeps the hit's frame", z, hit_with(x, y, z, z), z, x},
        {"mapped normal on the far side is flipped", v3(0, 0, -1), hit_with(x, y, z, z), z, x},
        {"hit normal facing away from ng is flipped", z, hit_with(x, v3(0, -1, 0), v3(0, 0, -1), z), z, x},
        {"tilted map", v3(0.6f, 0, 0.8f), hit_with(x, y, z, z), v3(0.6f, 0, 0.8f), v3(0.8f, 0, -0.6f)},
        {"normal along world y", z, hit_with(x, v3(0, 0, -1), y, y), y, x},
        {"normal along world y, tangent along it too", z, hit_with(y, v3(0, 0, -1), y, y), y, float4(0.0f)},
        {"tangent along the mapped normal", v3(1, 0, 0), hit_with(x, y, z, x), x, float4(0.0f)},
        {"shading frame tilted from ng", z, hit_with(tilted_s, simd::cross3(tilted_n, tilted_s), tilted_n, z), tilted_n,
         tilted_s},
    };
    for (const row& r : rows) {
        auto d = mapping_with(r.m);
        const bsdf_frame_t f = make_frame(*d, r.hit);
        expect_orthonormal(f, r.what);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(f.n[c], r.expect_n[c], 1e-5f) << r.what;
        // A zero expect_s has a zero squared length, so only the normal is compared.
        if (simd::dot3(r.expect_s, r.expect_s) > 0.0f) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(f.s[c], r.expect_s[c], 1e-5f) << r.what;
        }
        // In every row, whichever side the map or the hit's normal pointed to, the result lies on
        // ng's side.
        EXPECT_GT(simd::dot3(f.n, r.hit.ng), 0.0f) << r.what;
        // Exact equality: the derivatives are copied into the frame, not recomputed.
        EXPECT_EQ(f.dndu.y(), 0.2f);
        EXPECT_EQ(f.dndv.z(), 0.5f);
    }
}

// A texel without a direction (all zero) leaves the hit's normal rather than a NaN frame.
TEST(normal_mapping, zero_texel_keeps_the_hit_normal)
{
    // A zero texel has no direction to normalise. The expected result is the hit's own normal,
    // checked exactly.
    auto d = mapping_with(float4(0.0f));
    const bsdf_frame_t f = make_frame(*d, hit_with(v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 1), v3(0, 0, 1)));
    expect_orthonormal(f, "zero texel");
    EXPECT_EQ(f.n.z(), 1.0f);
}

TEST(null_displacement, copies_the_hit_frame_and_displaces_nothing)
{
    // The null displacement must answer the normal, vertex and Embree-side displacement queries
    // but not the emission one. It hands Embree no displacement callback.
    auto p = null_displacement_t::create();
    auto n = plexo::iptr<i_normal_displacement_t>::query(p, iid_normal_displacement);
    auto v = plexo::iptr<i_vertex_displacement_t>::query(p, iid_vertex_displacement);
    auto r = plexo::iptr<i_rtc_displacement_t>::query(p, iid_rtc_displacement);
    ASSERT_TRUE(n && v && r);
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(p, iid_surface_emission));
    EXPECT_EQ(r->displacement_function(), nullptr);

    // an unnormalised, non-orthogonal frame is handed back as it is
    const surface_record_t h = hit_with(v3(2, 0, 0), v3(0.5f, 1, 0), v3(0, 0.6f, 0.8f), v3(0, 0, 1));
    const bsdf_frame_t f = make_frame(*n, h);
    EXPECT_EQ(f.s.x(), 2.0f);
    EXPECT_EQ(f.t.x(), 0.5f);
    EXPECT_EQ(f.n.y(), 0.6f);
    EXPECT_EQ(f.dndu.z(), 0.3f);
    EXPECT_EQ(f.dndv.x(), -0.3f);

    const float uv[2] = {0.3f, 0.4f};
    const float4 normal = v3(0, 0, 1);
    // The outputs start at 5 so that a zero read afterwards proves displace wrote them.
    float4 off(5.0f), du(5.0f), dv(5.0f);
    std::uint32_t prim = 0, step = 0;
    // The first and last query fields are null: the null displacement needs neither.
    displacement_query_t dq{nullptr, &prim, &step, uv, &normal, &off, nullptr};
    v->displace(dq);
    EXPECT_EQ(off.z(), 0.0f);
    displacement_derivatives_query_t ddq{nullptr, &prim, &step, uv, &normal, &off, &du, &dv, nullptr};
    v->displace_derivatives(ddq);
    EXPECT_EQ(du.x(), 0.0f);
    EXPECT_EQ(dv.y(), 0.0f);
}

} // namespace
