// Hit records of meshes: plain triangles against an independent ray-triangle computation
// in double, the choice of the front or back attribute set, shading normals, degenerate
// parametrisations, quads against their triangulation, and subdivision surfaces with and
// without displacement.

#include "mesh_fixtures.h"

#include "shapes/tangent_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

using namespace mesh_fixtures;
using scenix::params::_quad_;
using scenix::params::_triangle_;
using simd::float4;

namespace {

// A double-precision vector, so the reference math does not share float rounding with the code
// under test.
struct d3 {
    double x = 0, y = 0, z = 0;
};
d3 operator+(d3 a, d3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
d3 operator-(d3 a, d3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
d3 operator*(double s, d3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(d3 a, d3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
d3 cross(d3 a, d3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Divides by the length; a zero vector gives non-finite components.
d3 unit(d3 a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
// The of overloads keep x, y and z and drop any fourth component.
d3 of(const vec3fa& v) { return {v[0], v[1], v[2]}; }
d3 of(const vec4f& v) { return {v[0], v[1], v[2]}; }
d3 of(const float4& v) { return {v.x(), v.y(), v.z()}; }

// Only x, y and z are compared; w is ignored.
void expect_near(const float4& got, d3 want, double tol, const char* what)
{
    EXPECT_NEAR(got.x(), want.x, tol) << what;
    EXPECT_NEAR(got.y(), want.y, tol) << what;
    EXPECT_NEAR(got.z(), want.z, tol) << what;
}

// Passes when the squared length of the xyz part is within 1e-5 of one.
void expect_unit(const float4& v, const char* what) { EXPECT_NEAR(simd::dot3(v, v), 1.0f, 1e-5f) << what; }

// The closest hit of o + t·d among the mesh's triangles (Möller–Trumbore, double).
struct reference_hit {
    bool found = false;
    double t = 0, b1 = 0, b2 = 0;
    std::uint32_t prim = 0;
};

// Reads indices as a triangle list. It skips triangles whose |det| is below 1e-12 (ray parallel to
// the plane, or a degenerate triangle). A hit needs b1, b2 ≥ 0, b1 + b2 ≤ 1 and t > 0. Only a
// strictly smaller t replaces the best, so on a tie the lower index is kept.
reference_hit moller_trumbore(const mesh_arrays& m, d3 o, d3 d)
{
    reference_hit best;
    for (std::uint32_t i = 0; i < m.indices.size() / 3; ++i) {
        const d3 p0 = of(m.positions[m.indices[3 * i]]), p1 = of(m.positions[m.indices[3 * i + 1]]),
                 p2 = of(m.positions[m.indices[3 * i + 2]]);
        const d3 e1 = p1 - p0, e2 = p2 - p0;
        const d3 pv = cross(d, e2);
        const double det = dot(e1, pv);
        if (std::abs(det) < 1e-12)
            continue;
        const d3 tv = o - p0;
        // b1 is the weight of p1 and b2 the weight of p2; the test compares them with the record's
        // u and v.
        const double b1 = dot(tv, pv) / det;
        const d3 qv = cross(tv, e1);
        const double b2 = dot(d, qv) / det;
        const double t = dot(e2, qv) / det;
        if (b1 < 0 || b2 < 0 || b1 + b2 > 1 || t <= 0)
            continue;
        if (!best.found || t < best.t)
            best = {true, t, b1, b2, i};
    }
    return best;
}

// A hit on the front (or back) of triangle 0 of `m`, made by hand: a ray at the point with
// weights (u, v) coming from the side `side` (+1 front, -1 back, 0 edge-on).
std::pair<RTCRay, RTCHit> hand_hit(const mesh_arrays& m, float u, float v, int side)
{
    // ng is the unnormalised cross product and goes into the hit as it is. For (0,0,0), (1,0,0),
    // (0,1,0), ng = (0,0,1) and the front ray runs along (0,0,−1). The edge-on ray runs along the
    // first edge, so its dot product with ng is zero. Origin and geomID stay zero.
    const d3 p0 = of(m.positions[m.indices[0]]), p1 = of(m.positions[m.indices[1]]), p2 = of(m.positions[m.indices[2]]);
    const d3 ng = cross(p1 - p0, p2 - p0);
    const d3 edge = unit(p1 - p0);
    const d3 dir = side > 0 ? -1.0 * unit(ng) : side < 0 ? unit(ng) : edge;
    RTCRay ray{};
    ray.dir_x = float(dir.x), ray.dir_y = float(dir.y), ray.dir_z = float(dir.z);
    ray.tfar = 1;
    RTCHit hit{};
    hit.Ng_x = float(ng.x), hit.Ng_y = float(ng.y), hit.Ng_z = float(ng.z);
    hit.u = u, hit.v = v;
    hit.primID = 0;
    return {ray, hit};
}

// A height field of n × n quads over [0, 1]² with normals and front/back uvs.
mesh_arrays wavy_grid(int n, bool quads)
{
    // Vertex (i, j) has index j·(n+1)+i. Set 0 is (x, y²) and set 1 is (1−x, y), so the two sides
    // have different parametrisations and the front one is not linear.
    mesh_arrays m;
    m.sets.resize(2);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = float(i) / float(n), y = float(j) / float(n);
            const float z = 0.1f * std::sin(6.0f * x) * std::cos(5.0f * y) + 0.05f * x * y;
            m.positions.emplace_back(x, y, z);
            m.normals.emplace_back(-0.6f * std::cos(6.0f * x), 0.5f * std::sin(5.0f * y), 1.0f);
            m.sets[0].emplace_back(x, y * y, 0.0f, 0.0f);
            m.sets[1].emplace_back(1.0f - x, y, 0.0f, 0.0f);
        }
    const auto at = [n](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const std::uint32_t q[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            // Quad k becomes triangles 2k (q0, q1, q3) and 2k+1 (q2, q3, q1); the quad test relies
            // on this through prim_id / 2.
            if (quads)
                m.indices.insert(m.indices.end(), q, q + 4);
            else  // the two triangles Embree makes of a quad
                m.indices.insert(m.indices.end(), {q[0], q[1], q[3], q[2], q[3], q[1]});
        }
    return m;
}

class MeshHit : public testing::Test {
protected:
    plexo::iptr<VORTA_NS::i_device_t> device = device_t::create();
};

TEST_F(MeshHit, RecordsMatchAnIndependentComputationInDouble)
{
    // The fixed seed makes every run shoot the same rays, so a failing ray index k can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> U(-1.0f, 1.0f);
    mesh_arrays m;
    m.sets.resize(1);
    // 60 triangles, each with its own three vertices, with random positions, normals and set-0 uv
    // in [−1, 1].
    for (int i = 0; i < 60 * 3; ++i) {
        m.positions.emplace_back(U(rng), U(rng), U(rng));
        m.normals.emplace_back(U(rng), U(rng), U(rng));
        m.sets[0].emplace_back(U(rng), U(rng), 0.0f, 0.0f);
        m.indices.push_back(std::uint32_t(i));
    }
    auto shape = make_mesh(m, primitive_params(_triangle_));
    one_shape_scene scene(*device, shape);

    int hits = 0;
    for (int k = 0; k < 1500; ++k) {
        // Origins lie in [−3, 3]³. Subtracting 0.3·o bends each direction toward the centre, so
        // enough rays meet the triangles in [−1, 1]³ to pass the final check of more than 200
        // hits.
        const d3 o = {3.0 * U(rng), 3.0 * U(rng), 3.0 * U(rng)};
        const d3 d = unit(d3{U(rng), U(rng), U(rng)} - 0.3 * o);
        const reference_hit ref = moller_trumbore(m, o, d);
        const auto rh = scene.intersect(vec4f(float(o.x), float(o.y), float(o.z), 0), vec4f(float(d.x), float(d.y), float(d.z), 0));
        ASSERT_EQ(rh.has_value(), ref.found) << k;
        if (!ref.found)
            continue;
        ++hits;
        ASSERT_EQ(rh->hit.primID, ref.prim) << k;
        surface_record_t r;
        shape->fill_surface_record(rh->ray, rh->hit, r);

        const std::uint32_t* c = &m.indices[3 * ref.prim];
        const double b0 = 1 - ref.b1 - ref.b2;
        const d3 p0 = of(m.positions[c[0]]), p1 = of(m.positions[c[1]]), p2 = of(m.positions[c[2]]);
        const d3 ng = unit(cross(p1 - p0, p2 - p0));
        const d3 a0 = of(m.sets[0][c[0]]), a1 = of(m.sets[0][c[1]]), a2 = of(m.sets[0][c[2]]);
        d3 ns = unit(b0 * of(m.normals[c[0]]) + ref.b1 * of(m.normals[c[1]]) + ref.b2 * of(m.normals[c[2]]));
        // The expected shading normal is flipped into the geometric normal's hemisphere.
        if (dot(ns, ng) < 0)
            ns = -1.0 * ns;
        // dp1 = dpdu·du1 + dpdv·dv1, dp2 = dpdu·du2 + dpdv·dv2
        const d3 du = a1 - a0, dv = a2 - a0;
        // det is twice the signed area of the uv triangle; dpdu and dpdv come from solving the two
        // equations above by Cramer's rule.
        const double det = du.x * dv.y - du.y * dv.x;
        const d3 dpdu = (1 / det) * (dv.y * (p1 - p0) - du.y * (p2 - p0));
        const d3 dpdv = (1 / det) * (du.x * (p2 - p0) - dv.x * (p1 - p0));

        EXPECT_EQ(r.prim_id, ref.prim);
        EXPECT_NEAR(r.u, ref.b1, 1e-4);
        EXPECT_NEAR(r.v, ref.b2, 1e-4);
        expect_near(r.p, o + ref.t * d, 1e-4, "p");
        expect_near(r.ng, ng, 1e-5, "ng");
        expect_near(r.uv, b0 * a0 + ref.b1 * a1 + ref.b2 * a2, 1e-4, "uv");
        expect_near(r.ns, ns, 1e-4, "ns");
        // When the uv triangle is nearly flat, dpdu and dpdv become huge. They are compared only
        // when |det| > 0.01, with a tolerance that grows with their length.
        if (std::abs(det) > 1e-2) {
            const double scale = 1 + std::sqrt(std::max(dot(dpdu, dpdu), dot(dpdv, dpdv)));
            expect_near(r.dpdu, dpdu, 1e-3 * scale, "dpdu");
            expect_near(r.dpdv, dpdv, 1e-3 * scale, "dpdv");
        }
        // The shading frame: s ⟂ ns and dpdv, t = ns × s, all unit.
        expect_unit(r.s, "s");
        expect_unit(r.t, "t");
        EXPECT_NEAR(simd::dot3(r.s, r.ns), 0.0f, 1e-4f);
        EXPECT_NEAR(simd::dot3(r.s, simd::normalize3(r.dpdv)), 0.0f, 1e-4f);
        expect_near(r.t, of(simd::cross3(r.ns, r.s)), 1e-5, "t");
        EXPECT_EQ(r.geom_id, 0u);
        // A hit in a plain scene with no instance has zero error scale and a null instance.
        EXPECT_EQ(r.error_scale, 0.0f);
        EXPECT_EQ(r.instance, nullptr);
    }
    EXPECT_GT(hits, 200);
}

// A right triangle in z = 0 with ng = +z. Set 0 maps the corners to (0,0), (1,0) and (0,1), so its
// uv equals the weights of corners 1 and 2. Set 1 is either empty or a distinct triangle of
// coordinates. The triangle has no normals.
mesh_arrays one_triangle_with_sets(std::size_t sets, bool empty_back)
{
    mesh_arrays m;
    m.positions = {vec3fa(0, 0, 0), vec3fa(1, 0, 0), vec3fa(0, 1, 0)};
    m.indices = {0, 1, 2};
    if (sets > 0)
        m.sets.push_back({vec4f(0, 0, 0, 0), vec4f(1, 0, 0, 0), vec4f(0, 1, 0, 0)});
    if (sets > 1)
        m.sets.push_back(empty_back ? std::vector<vec4f>{} : std::vector<vec4f>{vec4f(5, 5, 0, 0), vec4f(5, 6, 0, 0), vec4f(7, 5, 0, 0)});
    return m;
}

TEST_F(MeshHit, TheBackSideReadsAttributeSetOne)
{
    struct row {
        const char* name;
        std::size_t sets;
        bool empty_back;
        int side;
        bool back_set;
    };
    // An edge-on ray counts as the back side. With only one set, or an empty set 1, the back side
    // falls back to set 0.
    const row rows[] = {
        {"front, two sets", 2, false, +1, false}, {"back, two sets", 2, false, -1, true},
        {"edge-on, two sets", 2, false, 0, true}, {"back, one set", 1, false, -1, false},
        {"back, empty set 1", 2, true, -1, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const mesh_arrays m = one_triangle_with_sets(r.sets, r.empty_back);
        auto shape = make_mesh(m, primitive_params(_triangle_));
        geometry_of(shape)->build(*device);
        const auto [ray, hit] = hand_hit(m, 0.25f, 0.5f, r.side);
        surface_record_t rec;
        shape->fill_surface_record(ray, hit, rec);
        // uv at weights (0.25, 0.25, 0.5) of the chosen set
        const float4 want = r.back_set ? float4(6.0f, 5.25f, 0, 0) : float4(0.25f, 0.5f, 0, 0);
        expect_near(rec.uv, of(want), 1e-6, "uv");
    }
}

TEST_F(MeshHit, ShadingNormalsFaceTheGeometricSideAndFallBackToIt)
{
    mesh_arrays m = one_triangle_with_sets(1, false);
    struct row {
        const char* name;
        std::vector<vec3fa> normals;
        d3 want;
    };
    // (0, 1, −1) normalised is (0, r2, −r2); it points away from ng, so the expected flipped
    // normal is (0, −r2, r2).
    const double r2 = std::sqrt(0.5);
    // In the cancelling row the weighted sum is 0.5·2 + 0.25·(−2) + 0.25·(−2) = 0 in z. The zero
    // and cancelling rows both leave ns with nothing to normalise, so ns must equal ng.
    const row rows[] = {
        {"along ng", {vec3fa(0, 0, 1), vec3fa(0, 0, 1), vec3fa(0, 0, 1)}, {0, 0, 1}},
        {"opposite ng is flipped", {vec3fa(0, 1, -1), vec3fa(0, 1, -1), vec3fa(0, 1, -1)}, {0, -r2, r2}},
        {"zero is ng", {vec3fa(0, 0, 0), vec3fa(0, 0, 0), vec3fa(0, 0, 0)}, {0, 0, 1}},
        {"cancelling is ng", {vec3fa(0, 0, 2), vec3fa(0, 0, -2), vec3fa(0, 0, -2)}, {0, 0, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        m.normals = r.normals;
        auto shape = make_mesh(m, primitive_params(_triangle_));
        geometry_of(shape)->build(*device);
        // weights (0.5, 0.25, 0.25): the cancelling normals sum to zero there
        const auto [ray, hit] = hand_hit(m, 0.25f, 0.25f, +1);
        surface_record_t rec;
        shape->fill_surface_record(ray, hit, rec);
        expect_near(rec.ns, r.want, 1e-5, "ns");
        expect_near(rec.ng, {0, 0, 1}, 1e-6, "ng");
        expect_unit(rec.s, "s");
        EXPECT_NEAR(simd::dot3(rec.s, rec.ns), 0.0f, 1e-5f);
    }
}

TEST_F(MeshHit, DegenerateTextureCoordinatesStillGiveAUnitOrthogonalFrame)
{
    // The uv coordinates (0,0), (1,1) and (2,2) are collinear, so the uv determinant is zero and
    // there is no parametrisation; the second mesh has no sets and no normals at all.
    mesh_arrays collinear = one_triangle_with_sets(0, false);
    collinear.sets.push_back({vec4f(0, 0, 0, 0), vec4f(1, 1, 0, 0), vec4f(2, 2, 0, 0)});
    collinear.normals = {vec3fa(0, 0, 1), vec3fa(0.2f, 0, 1), vec3fa(0, 0.3f, 1)};
    const mesh_arrays none = one_triangle_with_sets(0, false);

    for (const mesh_arrays* m : {static_cast<const mesh_arrays*>(&collinear), static_cast<const mesh_arrays*>(&none)}) {
        auto shape = make_mesh(*m, primitive_params(_triangle_));
        geometry_of(shape)->build(*device);
        const auto [ray, hit] = hand_hit(*m, 0.3f, 0.3f, +1);
        surface_record_t rec;
        shape->fill_surface_record(ray, hit, rec);
        // In both cases dpdu and dpdv must be the tangent frame of ng.
        const tangent_pair_t f = tangent_frame(rec.ng);
        expect_near(rec.dpdu, of(f.a), 1e-6, "dpdu");
        expect_near(rec.dpdv, of(f.b), 1e-6, "dpdv");
        expect_unit(rec.dpdu, "dpdu");
        expect_unit(rec.dpdv, "dpdv");
        EXPECT_NEAR(simd::dot3(rec.dpdu, rec.dpdv), 0.0f, 1e-6f);
        EXPECT_NEAR(simd::dot3(rec.dpdu, rec.ng), 0.0f, 1e-6f);
        for (const float4& v : {rec.s, rec.t, rec.ns, rec.dpdu, rec.dpdv, rec.dndu, rec.dndv})
            EXPECT_TRUE(std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()));
        // Without sets, uv must be exactly zero; without normals, dndu must be exactly zero too.
        if (m == &none) {
            expect_near(rec.uv, {0, 0, 0}, 0, "uv");
            expect_near(rec.dndu, {0, 0, 0}, 0, "dndu");
        } else {
            // dndu, dndv: the frame of dn2 × dn1
            const d3 dn = cross(d3{0, 0.3, 0}, d3{0.2, 0, 0});
            const tangent_pair_t g = tangent_frame(float4(float(dn.x), float(dn.y), float(dn.z), 0));
            expect_near(rec.dndu, of(g.a), 1e-6, "dndu");
            expect_near(rec.dndv, of(g.b), 1e-6, "dndv");
        }
    }
}

TEST(MeshTangentFrame, PicksTheLongerCrossProductAndIsRightHanded)
{
    struct row {
        float4 n;
        d3 a;
    };
    const double r2 = std::sqrt(0.5);
    const row rows[] = {
        {float4(0, 0, 1, 0), {1, 0, 0}},    // x̂ × n = (0, −1, 0), ŷ × n = (1, 0, 0): a tie, the second wins
        {float4(1, 0, 0, 0), {0, 0, -1}},   // only ŷ × n is non-zero
        {float4(0, 1, 0, 0), {0, 0, 1}},    // only x̂ × n
        {float4(0, r2, r2, 0), {0, -r2, r2}},  // |x̂ × n| = 1 > |ŷ × n|
    };
    for (const row& r : rows) {
        // a is expected to be unit and b must equal n × a; for these unit n, b is then unit as
        // well.
        const tangent_pair_t f = tangent_frame(r.n);
        expect_near(f.a, r.a, 1e-6, "a");
        expect_near(f.b, of(simd::cross3(r.n, f.a)), 1e-6, "b");
        expect_unit(f.b, "b");
    }
}

TEST_F(MeshHit, AQuadMeshGivesTheHitsOfItsTriangulation)
{
    // The same 6 × 6 grid is built once as quads and once as triangles. Origins spread over [−0.2,
    // 1.2]², so some rays miss past the edges, and odd and even k alternate between the two sides.
    auto quads = make_mesh(wavy_grid(6, true), primitive_params(_quad_));
    auto triangles = make_mesh(wavy_grid(6, false), primitive_params(_triangle_));
    one_shape_scene qs(*device, quads), ts(*device, triangles);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> U(-0.2f, 1.2f);
    int hits = 0;
    for (int k = 0; k < 500; ++k) {
        const vec4f o(U(rng), U(rng), k % 2 ? 1.0f : -1.0f, 0);  // from above and from below
        const vec4f d(0.1f * U(rng), 0.1f * U(rng), k % 2 ? -1.0f : 1.0f, 0);
        const auto q = qs.record(o, d);
        const auto t = ts.record(o, d);
        ASSERT_EQ(q.has_value(), t.has_value()) << k;
        if (!q)
            continue;
        ++hits;
        const auto qh = qs.intersect(o, d);
        const auto th = ts.intersect(o, d);
        EXPECT_NEAR(qh->ray.tfar, th->ray.tfar, 1e-5f);
        // Quad k holds triangles 2k and 2k+1 because of the split order in wavy_grid.
        EXPECT_EQ(q->prim_id, t->prim_id / 2);
        // The tolerance grows with the length of the triangle mesh's value, since derivatives such
        // as dpdu can be long.
        for (auto [a, b, what] : {std::tuple{q->p, t->p, "p"}, {q->ng, t->ng, "ng"}, {q->uv, t->uv, "uv"},
                                  {q->ns, t->ns, "ns"}, {q->s, t->s, "s"}, {q->t, t->t, "t"},
                                  {q->dpdu, t->dpdu, "dpdu"}, {q->dpdv, t->dpdv, "dpdv"},
                                  {q->dndu, t->dndu, "dndu"}, {q->dndv, t->dndv, "dndv"}})
            expect_near(a, of(b), 2e-4 * (1 + std::sqrt(simd::dot3(b, b))), what);
    }
    EXPECT_GT(hits, 200);
}

// A flat 2 × 2 patch of quads in z = 0 (a subdivision surface stays flat there).
mesh_arrays flat_patch(bool back_set)
{
    mesh_arrays m;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i)
            m.positions.emplace_back(float(i), float(j), 0.0f);
    m.indices = {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 7, 6, 4, 5, 8, 7};
    m.sets.push_back({});
    for (const auto& p : m.positions)
        m.sets[0].emplace_back(0.5f * p[0], 0.25f * p[1], 0.0f, 0.0f);
    if (back_set)
        m.sets.emplace_back(m.positions.size(), vec4f(0.75f, 0.125f, 0, 0));
    return m;
}

TEST_F(MeshHit, SubdivisionSurfacesReadTheSidesAttributeSet)
{
    // With quads and tessellation 4 the mesh is expected to be an Embree subdivision geometry, as
    // the assert checks.
    auto shape = make_mesh(flat_patch(true), primitive_params(_quad_), 4.0f);
    one_shape_scene scene(*device, shape);
    ASSERT_EQ(as_mesh(shape).rtc_type(), int(RTC_GEOMETRY_TYPE_SUBDIVISION));
    displacement_stub::derivative_calls = 0;
    // At (1.2, 0.8), set 0 gives (0.6, 0.2) on the front; the ray from below reads set 1's
    // constant.
    const auto front = scene.record(vec4f(1.2f, 0.8f, 1, 0), vec4f(0, 0, -1, 0));
    const auto back = scene.record(vec4f(1.2f, 0.8f, -1, 0), vec4f(0, 0, 1, 0));
    ASSERT_TRUE(front && back);
    expect_near(front->uv, {0.6, 0.2, 0}, 1e-4, "front uv");
    expect_near(back->uv, {0.75, 0.125, 0}, 1e-5, "back uv");
    // With the null displacement the shading normal is the geometric one, and the
    // position derivatives are those with respect to the texture coordinates.
    for (const auto& r : {*front, *back}) {
        expect_near(r.ns, of(r.ng), 1e-6, "ns");
        EXPECT_NEAR(std::abs(r.ng.z()), 1.0f, 1e-5f);
        expect_unit(r.s, "s");
    }
    expect_near(front->dpdu, {2, 0, 0}, 1e-3, "dpdu");
    expect_near(front->dpdv, {0, 4, 0}, 1e-3, "dpdv");
    // A constant back set has no parametrisation: the tangent frame of ng stands in.
    const tangent_pair_t f = tangent_frame(back->ng);
    expect_near(back->dpdu, of(f.a), 1e-6, "back dpdu");
    // The default stub was used, so no derivative query may happen.
    EXPECT_EQ(displacement_stub::derivative_calls, 0);
}

TEST_F(MeshHit, SubdivisionWeldsPositionsButKeepsTextureSeams)
{
    // Two quads side by side whose shared edge is stored twice: the same positions with
    // different normals and texture coordinates.
    mesh_arrays m;
    // Vertices 4 and 7 repeat 1 and 2; 7 has z = −0.0, which compares equal to 0. The expected
    // welded list maps 4 to 1 and 7 to 2.
    m.positions = {vec3fa(0, 0, 0), vec3fa(1, 0, 0), vec3fa(1, 1, 0), vec3fa(0, 1, 0),
                   vec3fa(1, 0, 0), vec3fa(2, 0, 0), vec3fa(2, 1, 0), vec3fa(1, 1, -0.0f)};
    m.normals = {vec3fa(0, 0, 1), vec3fa(0, 0, 1), vec3fa(0, 0, 1), vec3fa(0, 0, 1),
                 vec3fa(1, 0, 0), vec3fa(0, 0, 1), vec3fa(0, 0, 1), vec3fa(1, 0, 0)};
    m.sets.push_back({});
    for (int k = 0; k < 8; ++k)
        m.sets[0].emplace_back(k < 4 ? 0.0f : 10.0f, 0.0f, 0.0f, 0.0f);
    m.indices = {0, 1, 2, 3, 4, 5, 6, 7};
    auto shape = make_mesh(m, primitive_params(_quad_), 3.0f);
    one_shape_scene scene(*device, shape);
    EXPECT_EQ(as_mesh(shape).welded_indices(), (std::vector<std::uint32_t>{0, 1, 2, 3, 1, 5, 6, 2}));
    // Either side of the seam keeps its own constant coordinates.
    const auto left = scene.record(vec4f(0.999f, 0.5f, 1, 0), vec4f(0, 0, -1, 0));
    const auto right = scene.record(vec4f(1.001f, 0.5f, 1, 0), vec4f(0, 0, -1, 0));
    ASSERT_TRUE(left && right);
    EXPECT_NEAR(left->uv.x(), 0.0f, 1e-5f);
    EXPECT_NEAR(right->uv.x(), 10.0f, 1e-5f);
    // The welded surface is closed along the seam: a ray exactly on it hits.
    EXPECT_TRUE(scene.intersect(vec4f(1.0f, 0.5f, 1, 0), vec4f(0, 0, -1, 0)).has_value());
}

// Moves every point by height × scale along the unit normal, reading the scale through the
// geometry's user data as the displacement objects do.
constexpr float test_height = 50.0f;
// geometryUserPtr is read as the i_rtc_geometry_t, whose displacement context supplies the scale.
// Each point moves by a along Ng divided by Ng's length, so a is the distance moved.
void displace_by_constant(const RTCDisplacementFunctionNArguments* args)
{
    auto* geometry = static_cast<i_rtc_geometry_t*>(args->geometryUserPtr);
    const float a = test_height * geometry->get_displacement_context()->scale;
    for (unsigned i = 0; i < args->N; ++i) {
        const float len = std::sqrt(args->Ng_x[i] * args->Ng_x[i] + args->Ng_y[i] * args->Ng_y[i] + args->Ng_z[i] * args->Ng_z[i]);
        args->P_x[i] += a * args->Ng_x[i] / len;
        args->P_y[i] += a * args->Ng_y[i] / len;
        args->P_z[i] += a * args->Ng_z[i] / len;
    }
}

TEST_F(MeshHit, DisplacementMovesTheSurfaceAndTiltsTheShadingNormal)
{
    // height 50 · scale 0.002 (0.001 × the box's extent of 2) = 0.1 along +z;
    // derivatives ∂h/∂s = 100, ∂h/∂t = −25 along the normal.
    auto shape = make_mesh(flat_patch(false), primitive_params(_quad_), 4.0f,
                           displacement_stub::make(displace_by_constant, test_height, 100.0f, -25.0f));
    one_shape_scene scene(*device, shape);
    displacement_stub::derivative_calls = 0;
    const auto hit = scene.intersect(vec4f(1.2f, 0.8f, 1, 0), vec4f(0, 0, -1, 0));
    ASSERT_TRUE(hit.has_value());
    // The origin is at z = 1 and the surface is lifted to z = 0.1, so t = 0.9.
    EXPECT_NEAR(hit->ray.tfar, 0.9f, 1e-4f);
    surface_record_t r;
    shape->fill_surface_record(hit->ray, hit->hit, r);
    // One surface record of a displaced hit asks the stub for derivatives once.
    EXPECT_EQ(displacement_stub::derivative_calls, 1);
    // dpdu' = (2, 0, 0) + 0.002·100·n, dpdv' = (0, 4, 0) − 0.002·25·n with n = ng = +z
    const d3 ns = unit(cross(d3{2, 0, 0.2}, d3{0, 4, -0.05}));
    expect_near(r.ns, ns, 1e-3, "ns");
    expect_near(r.ng, {0, 0, 1}, 1e-4, "ng");
    // dpdu and dpdv stay those of the undisplaced surface
    expect_near(r.dpdu, {2, 0, 0}, 1e-3, "dpdu");
    expect_near(r.dpdv, {0, 4, 0}, 1e-3, "dpdv");
}

} // namespace
