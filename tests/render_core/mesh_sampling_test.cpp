// A mesh as a light: emitting triangles, uniform sampling by area and by solid angle, and
// the densities, all in world space under the instance's matrix.

#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace mesh_fixtures;
using scenix::params::_quad_;
using scenix::params::_triangle_;
using simd::float4;

namespace {

// The three diagonal columns scale by s; t, passed with w = 1, is the translation.
math::affine scale_translate(float s, const float4& t)
{
    return {float4(s, 0, 0, 0), float4(0, s, 0, 0), float4(0, 0, s, 0), t};
}

// Triangle 0 in z = 0 (area 2), triangle 1 degenerate, triangle 2 in x = 1 (area 0.5).
mesh_arrays three_triangles()
{
    mesh_arrays m;
    // Triangle 1 (indices 0, 3, 1) lies on the x axis and has zero area. Triangle 2 has legs of
    // length 1 along y and z and normal (1,0,0). On triangle 0, set 0 gives uv = p/2. Set 1 is the
    // constant (9, 9) everywhere.
    m.positions = {vec3fa(0, 0, 0), vec3fa(2, 0, 0), vec3fa(0, 2, 0), vec3fa(1, 0, 0),
                   vec3fa(1, 1, 0), vec3fa(1, 0, 1), vec3fa(1, 1, 1)};
    m.indices = {0, 1, 2, 0, 3, 1, 3, 4, 5};
    m.sets.push_back({vec4f(0, 0, 0, 0), vec4f(1, 0, 0, 0), vec4f(0, 1, 0, 0), vec4f(0, 0, 0, 0), vec4f(0, 0, 0, 0),
                      vec4f(0, 0, 0, 0), vec4f(0, 0, 0, 0)});
    m.sets.push_back(std::vector<vec4f>(7, vec4f(9, 9, 0, 0)));
    return m;
}

class MeshSampling : public testing::Test {
protected:
    plexo::iptr<VORTA_NS::i_device_t> device = device_t::create();

    plexo::iptr<i_shape_t> built(const mesh_arrays& m, const plexo::ustring& type, float tessellation = 1.0f)
    {
        auto shape = make_mesh(m, primitive_params(type), tessellation);
        geometry_of(shape)->build(*device);
        return shape;
    }
};

TEST_F(MeshSampling, EmittersAreTheNonDegenerateTrianglesInWorldSpace)
{
    for (const float tessellation : {1.0f, 3.0f}) {
        auto shape = built(three_triangles(), _triangle_, tessellation);
        std::vector<emitter_primitive_t> list;
        // Scale 2 multiplies areas by 4: 2·4 = 8 and 0.5·4 = 2. Triangle 0 becomes (1,2,3),
        // (5,2,3), (1,6,3), which gives these bounds, and p1 = 2·(2,0,0) + (1,2,3). Triangle 2's
        // third corner goes to z = 2·1 + 3 = 5.
        shape->add_emitters(scale_translate(2.0f, float4(1, 2, 3, 1)), list);
        // The zero-area triangle is left out; the two emitters keep index order, and tessellation
        // 3 does not change the list.
        ASSERT_EQ(list.size(), 2u);
        const emitter_primitive_t& a = list[0];
        EXPECT_EQ(a.prim_id, 0u);
        EXPECT_FLOAT_EQ(a.area, 8.0f);
        const float lower[3] = {1, 2, 3}, upper[3] = {5, 6, 3}, p1[3] = {5, 2, 3};
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(a.normal[k], k == 2 ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(a.lower[k], lower[k]);
            EXPECT_FLOAT_EQ(a.upper[k], upper[k]);
            EXPECT_FLOAT_EQ(a.p1[k], p1[k]);
        }
        const emitter_primitive_t& b = list[1];
        EXPECT_EQ(b.prim_id, 2u);
        EXPECT_FLOAT_EQ(b.area, 2.0f);
        EXPECT_NEAR(b.normal.x(), 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(b.p2.z(), 5.0f);
    }
    // Quad meshes emit nothing, subdivided or not.
    mesh_arrays quad;
    quad.positions = {vec3fa(0, 0, 0), vec3fa(1, 0, 0), vec3fa(1, 1, 0), vec3fa(0, 1, 0)};
    quad.indices = {0, 1, 2, 3};
    for (const float tessellation : {1.0f, 3.0f}) {
        std::vector<emitter_primitive_t> list;
        built(quad, _quad_, tessellation)->add_emitters(math::affine::identity(), list);
        EXPECT_TRUE(list.empty());
    }
}

TEST_F(MeshSampling, AreaDensityUnderADoublingScaleIsAQuarter)
{
    auto shape = built(three_triangles(), _triangle_);
    surface_record_t rec;
    rec.prim_id = 2;
    float pdf1 = 0, pdf2 = 0;
    bool valid1 = false, valid2 = false;
    const math::affine id = math::affine::identity();
    const math::affine twice = scale_translate(2.0f, float4(5, -1, 0, 1));
    // The arguments are pointers: matrix, record naming the primitive, density out and validity
    // out. The area 0.5 becomes 2 under scale 2, so the density drops from 2 to 0.5.
    shape->pdf_area({&id, &rec, &pdf1, &valid1});
    shape->pdf_area({&twice, &rec, &pdf2, &valid2});
    EXPECT_TRUE(valid1 && valid2);
    EXPECT_NEAR(pdf1, 2.0f, 1e-5f);  // one over the area 0.5
    EXPECT_NEAR(pdf2, pdf1 / 4, 1e-6f);

    // A zero-area triangle and a primitive the mesh does not have are not valid.
    for (const std::uint32_t prim : {1u, 3u, 0xffffffffu}) {
        rec.prim_id = prim;
        bool valid = true;
        shape->pdf_area({&id, &rec, &pdf1, &valid});
        EXPECT_FALSE(valid) << prim;
    }
}

TEST_F(MeshSampling, AreaSamplesAreUniformOverTheTriangle)
{
    auto shape = built(three_triangles(), _triangle_);
    // Triangle 0 becomes (1,0,0), (5,0,0), (1,4,0), with area 8, hence the density 1/8.
    const math::affine m = scale_translate(2.0f, float4(1, 0, 0, 1));
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> U(0.0f, 1.0f);
    const std::uint32_t prim = 0;
    double mean[2] = {0, 0};
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const math::vec2f xi(U(rng), U(rng));
        surface_record_t rec;
        float pdf = 0;
        bool delta = true, valid = false;
        shape->sample_area({&m, &prim, &xi, &rec, &pdf, &delta, &valid});
        ASSERT_TRUE(valid);
        EXPECT_FALSE(delta);
        EXPECT_FLOAT_EQ(pdf, 1.0f / 8.0f);
        // World triangle (1,0,0) (5,0,0) (1,4,0): inside it, uv the object-space weights.
        const float x = (rec.p.x() - 1) / 4, y = rec.p.y() / 4;
        ASSERT_TRUE(x >= -1e-6f && y >= -1e-6f && x + y <= 1 + 1e-6f);
        EXPECT_NEAR(rec.uv.x(), x, 1e-5f);
        EXPECT_NEAR(rec.uv.y(), y, 1e-5f);
        // u and v keep the random numbers themselves, not the weights.
        EXPECT_EQ(rec.u, xi.x);
        EXPECT_EQ(rec.v, xi.y);
        mean[0] += x / n;
        mean[1] += y / n;
        if (i == 0) {
            EXPECT_FLOAT_EQ(rec.ng.z(), 1.0f);
            EXPECT_FLOAT_EQ(rec.ns.z(), 1.0f);
            EXPECT_NEAR(simd::dot3(rec.s, rec.ng), 0.0f, 1e-6f);
            EXPECT_NEAR(simd::dot3(rec.t, rec.t), 1.0f, 1e-5f);
            EXPECT_EQ(rec.prim_id, prim);
        }
    }
    // The centroid of a uniform distribution.
    EXPECT_NEAR(mean[0], 1.0 / 3, 0.01);
    EXPECT_NEAR(mean[1], 1.0 / 3, 0.01);
}

// The solid angle of a triangle seen from x (Van Oosterom and Strackee).
double solid_angle(const float4& x, const float4& a, const float4& b, const float4& c)
{
    const float4 r[3] = {a - x, b - x, c - x};
    double v[3][3], l[3];
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            v[i][k] = r[i][k];
        l[i] = std::sqrt(v[i][0] * v[i][0] + v[i][1] * v[i][1] + v[i][2] * v[i][2]);
    }
    const auto dot = [](const double* p, const double* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
    const double triple = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                          v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                          v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
    const double den = l[0] * l[1] * l[2] + dot(v[0], v[1]) * l[2] + dot(v[0], v[2]) * l[1] + dot(v[1], v[2]) * l[0];
    return 2 * std::abs(std::atan2(triple, den));
}

TEST_F(MeshSampling, SolidAngleSamplesIntegrateToTheTrianglesSolidAngle)
{
    auto shape = built(three_triangles(), _triangle_);
    const math::affine m = scale_translate(0.5f, float4(0, 0, 1, 1));
    // Triangle 0 becomes (0,0,1) (1,0,1) (0,1,1); seen from below and from above.
    for (const float4 x : {float4(0.2f, 0.3f, 0.2f, 1), float4(-0.5f, 0.4f, 2.5f, 1)}) {
        // x below the plane z = 1 lies behind the +z normal and sees the back side.
        const bool from_above = x.z() > 1;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> U(0.0f, 1.0f);
        const std::uint32_t prim = 0;
        double estimate = 0;
        const int n = 40000;
        for (int i = 0; i < n; ++i) {
            const math::vec2f xi(U(rng), U(rng));
            surface_record_t rec;
            direction_pdf_t dir;
            float distance = 0;
            bool delta = true, valid = false;
            shape->sample_solid_angle({&m, &x, &prim, &xi, &rec, &dir, &distance, &delta, &valid});
            ASSERT_TRUE(valid);
            EXPECT_FALSE(delta);
            // The mean of 1/pdf estimates the integral of dω over the triangle, which is its solid
            // angle; each term is exact if sampling is uniform in solid angle.
            estimate += 1.0 / (double(dir.pdf) * n);
            // The direction leads from x to the point at the distance given.
            const float4 back = x + distance * dir.direction;
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(back[k], rec.p[k], 1e-4f);
            // The density query agrees with the sample's.
            float pdf = 0;
            bool pdf_valid = false;
            shape->pdf_solid_angle({&m, &x, &rec, &dir.direction, &pdf, &pdf_valid});
            ASSERT_TRUE(pdf_valid);
            ASSERT_NEAR(pdf, dir.pdf, 1e-3f * dir.pdf);
            // From below (behind the +z normal) x sees the back side: set 1's constant uv.
            if (from_above) {  // set 0 holds the world x, y of this placement
                ASSERT_NEAR(rec.uv.x(), rec.p.x(), 1e-5f);
                ASSERT_NEAR(rec.uv.y(), rec.p.y(), 1e-5f);
            } else
                ASSERT_EQ(rec.uv.x(), 9.0f);
        }
        const double exact = solid_angle(x, float4(0, 0, 1, 0), float4(1, 0, 1, 0), float4(0, 1, 1, 0));
        EXPECT_NEAR(estimate, exact, 0.01 * exact) << from_above;
    }
}

TEST_F(MeshSampling, SamplesThatCannotBeUsedAreNotValid)
{
    auto shape = built(three_triangles(), _triangle_);
    const math::affine id = math::affine::identity();
    const math::vec2f corner(0.0f, 0.0f);  // r = 0: the point is the first corner
    struct row {
        const char* name;
        std::uint32_t prim;
        float4 reference;
    };
    // With xi = (0, 0) the sample is corner (0,0,0), so the second row puts the reference at zero
    // distance; the third names a primitive the mesh does not have.
    const row rows[] = {
        {"zero area", 1, float4(0, 0, 5, 1)},
        {"reference on the point", 0, float4(0, 0, 0, 1)},
        {"no such primitive", 3, float4(0, 0, 5, 1)},
    };
    for (const row& r : rows) {
        surface_record_t rec;
        direction_pdf_t dir;
        float distance = 0, pdf = 0;
        bool delta = true, valid = true;
        shape->sample_solid_angle({&id, &r.reference, &r.prim, &corner, &rec, &dir, &distance, &delta, &valid});
        EXPECT_FALSE(valid) << r.name;
        // delta is written as false even when the sample fails.
        EXPECT_FALSE(delta) << r.name;
        valid = true;
        shape->sample_area({&id, &r.prim, &corner, &rec, &pdf, &delta, &valid});
        // Area sampling has no reference point, so only the bad-primitive rows fail and prim 0
        // stays valid.
        EXPECT_EQ(valid, r.prim == 0) << r.name;
    }
}

} // namespace
