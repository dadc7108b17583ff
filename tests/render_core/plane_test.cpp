// The analytic plane: hits at the edges, parallel rays, surface records, the emitter
// record and light sampling (irradiance of a rectangular lamp, true area under a matrix).

#include "mesh_fixtures.h"

#include "shapes/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace mesh_fixtures;
using simd::float4;

namespace {

constexpr double pi = std::numbers::pi;

plexo::iptr<i_shape_t> make_plane(float width, float height)
{
    plexo::any_map params{{scenix::params::_width_, boost::any(width)}, {scenix::params::_height_, boost::any(height)}};
    plexo::iptr<i_shape_t> shape;
    plane_t::create(shape, scenix::create_plane(plexo::make_uany_map(params)), {}, displacement_stub::make(), 1.0f);
    return shape;
}

class Plane : public ::testing::Test {
protected:
    plexo::iptr<VORTA_NS::i_device_t> device = device_t::create();
};

// Irradiance at distance c on the normal through a corner of an a × b Lambertian
// rectangle of radiance L: π·L·F with the classic corner form factor.
double corner_irradiance(double L, double a, double b, double c)
{
    // X and Y are the rectangle's sides measured in units of the distance c, and F is the form
    // factor from a small patch facing the rectangle on the normal through its corner; irradiance
    // is π·L·F, since a Lambertian emitter's exitance is π·L.
    const double X = a / c, Y = b / c, sx = std::sqrt(1 + X * X), sy = std::sqrt(1 + Y * Y);
    const double F = (X / sx * std::atan(Y / sx) + Y / sy * std::atan(X / sy)) / (2 * pi);
    return pi * L * F;
}

// R·diag(sx, sy, sz) + t, R a rotation by 30° about x then 50° about z.
math::affine rotated_scaled(float sx, float sy, float sz, float4 t)
{
    // The two rotation angles in radians, 30° about x and 50° about z.
    const double a = 30 * pi / 180, b = 50 * pi / 180;
    const double Rx[3][3] = {{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}};
    const double Rz[3][3] = {{std::cos(b), -std::sin(b), 0}, {std::sin(b), std::cos(b), 0}, {0, 0, 1}};
    // R = Rz·Rx, so a vector is first rotated about x and then about z.
    double R[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                R[i][j] += Rz[i][k] * Rx[k][j];
    const float s[3] = {sx, sy, sz};
    // Column j of R scaled by s[j] is the image of axis j, so the linear part is R·diag(sx, sy,
    // sz); a w of 0 marks a direction.
    auto col = [&](int j) { return float4(float(R[0][j] * s[j]), float(R[1][j] * s[j]), float(R[2][j] * s[j]), 0); };
    // The columns are the images of x, y and z, then the translation t as the fourth column.
    return {col(0), col(1), col(2), t};
}

} // namespace

TEST_F(Plane, EdgesHitAndParallelRaysMiss)
{
    // The tests below read a w × h plane as centred at the origin in z = 0, so this 2 × 1 plane
    // spans x in [−1, 1] and y in [−0.5, 0.5].
    auto shape = make_plane(2.0f, 1.0f);
    one_shape_scene scene(*device, shape);
    struct row {
        float x, y;
        bool hit;
        float u, v;
    };
    // Expected (u, v) = (x/w + ½, y/h + ½); for example, (−1, −0.5) gives (0, 0). Each miss row
    // lies 0.001 outside an edge, and its u and v are never read.
    const row rows[] = {
        {0, 0, true, 0.5f, 0.5f},      {1, 0, true, 1, 0.5f},    {-1, 0, true, 0, 0.5f},
        {0, 0.5f, true, 0.5f, 1},      {0, -0.5f, true, 0.5f, 0}, {-1, -0.5f, true, 0, 0},
        {1.001f, 0, false, 0, 0},      {0, 0.501f, false, 0, 0},  {0, -0.501f, false, 0, 0},
    };
    for (const row& c : rows) {
        // Each point is shot at from z = 3 going down and from z = −3 going up; either way the
        // plane is 3 away.
        for (float side : {1.0f, -1.0f}) {
            auto rh = scene.intersect({c.x, c.y, 3 * side, 0}, {0, 0, -side, 0});
            ASSERT_EQ(bool(rh), c.hit) << c.x << ", " << c.y << " side " << side;
            if (!rh)
                continue;
            EXPECT_NEAR(rh->ray.tfar, 3.0f, 1e-6f);
            EXPECT_NEAR(rh->hit.u, c.u, 1e-6f);
            EXPECT_NEAR(rh->hit.v, c.v, 1e-6f);
            // The geometric normal is +z from both sides: it is not turned toward the ray.
            EXPECT_EQ(rh->hit.Ng_z, 1.0f);
        }
    }
    // Parallel to the plane, in it or beside it: never a hit.
    EXPECT_FALSE(scene.intersect({-3, 0, 0, 0}, {1, 0, 0, 0}));
    // Parallel to the plane and offset by 1e-6 in z, with a y component so that it also crosses
    // the plane's extent.
    EXPECT_FALSE(scene.intersect({-3, 0, 1e-6f, 0}, {1, 0.2f, 0, 0}));
    // Behind the origin of the ray: no hit.
    EXPECT_FALSE(scene.intersect({0, 0, 3, 0}, {0, 0, 1, 0}));
    // Oblique ray.
    auto rh = scene.intersect({-3, 0.25f, 3, 0}, {1, 0, -1, 0});
    ASSERT_TRUE(rh);
    EXPECT_NEAR(rh->hit.u, 0.5f, 1e-6f);
    EXPECT_NEAR(rh->hit.v, 0.75f, 1e-6f);

    // A zero-initialised ray with every mask bit set, so that no geometry mask can exclude the
    // plane.
    RTCRay shadow = {};
    shadow.org_z = 3;
    shadow.dir_z = -1;
    shadow.tfar = 10;
    shadow.mask = ~0u;
    VORTA_NS::rtcOccluded1(scene.scene(), &shadow);
    // Embree marks an occluded ray by setting tfar to −∞.
    EXPECT_EQ(shadow.tfar, -std::numeric_limits<float>::infinity());
    shadow.tfar = 2.5f;  // ends before the plane
    VORTA_NS::rtcOccluded1(scene.scene(), &shadow);
    // An unoccluded ray keeps the tfar it was given.
    EXPECT_EQ(shadow.tfar, 2.5f);
}

TEST_F(Plane, SurfaceRecordDerivativesPointAlongItsAxes)
{
    // A 2 × 0.5 plane gives derivatives whose lengths differ, so that swapped axes show.
    auto shape = make_plane(2.0f, 0.5f);
    one_shape_scene scene(*device, shape);
    auto centre = scene.record({0, 0, 1, 0}, {0, 0, -1, 0});
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->u, 0.5f);
    EXPECT_EQ(centre->v, 0.5f);
    // The centre hit lies exactly at the origin: its squared length is exactly 0.
    EXPECT_EQ(simd::dot3(centre->p, centre->p), 0.0f);
    // The hit at (0.5, −0.125) gives u = 0.5/2 + ½ = 0.75 and v = −0.125/0.5 + ½ = 0.25.
    auto rec = scene.record({0.5f, -0.125f, 1, 0}, {0, 0, -1, 0});
    ASSERT_TRUE(rec);
    EXPECT_NEAR(rec->p.x(), 0.5f, 1e-6f);
    EXPECT_NEAR(rec->p.y(), -0.125f, 1e-6f);
    EXPECT_NEAR(rec->uv.x(), 0.75f, 1e-6f);
    EXPECT_NEAR(rec->uv.y(), 0.25f, 1e-6f);
    // p(u, v) = ((u − ½)·w, (v − ½)·h, 0).
    EXPECT_EQ(rec->dpdu.x(), 2.0f);
    EXPECT_EQ(rec->dpdu.y(), 0.0f);
    EXPECT_EQ(rec->dpdu.z(), 0.0f);
    EXPECT_EQ(rec->dpdv.x(), 0.0f);
    EXPECT_EQ(rec->dpdv.y(), 0.5f);
    EXPECT_EQ(rec->dpdv.z(), 0.0f);
    // The shading frame is the world's axes: s along x, t along y, ns along z.
    EXPECT_EQ(rec->ns.z(), 1.0f);
    EXPECT_EQ(rec->s.x(), 1.0f);
    EXPECT_EQ(rec->t.y(), 1.0f);
}

TEST_F(Plane, EmitterRecordUnderAMatrix)
{
    auto shape = make_plane(2.0f, 1.0f);
    // The z column is stretched by 3 and the origin moved to (1, 2, 3). The plane has no extent
    // along z, so the rectangle becomes x in [0, 2] and y in [1.5, 2.5] with area 2, and the
    // normal stays +z and of unit length despite the stretch.
    math::affine m = math::affine::identity();
    m.z = float4(0, 0, 3, 0);
    m.t = float4(1, 2, 3, 1);
    std::vector<emitter_primitive_t> list;
    // One emitter primitive is expected for the whole plane.
    shape->add_emitters(m, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NEAR(list[0].normal.z(), 1.0f, 1e-6f);
    EXPECT_NEAR(simd::dot3(list[0].normal, list[0].normal), 1.0f, 1e-6f);
    EXPECT_NEAR(list[0].lower.x(), 0.0f, 1e-6f);
    EXPECT_NEAR(list[0].upper.x(), 2.0f, 1e-6f);
    EXPECT_NEAR(list[0].lower.y(), 1.5f, 1e-6f);
    EXPECT_NEAR(list[0].upper.y(), 2.5f, 1e-6f);
    EXPECT_NEAR(list[0].area, 2.0f, 1e-6f);

    // Rotated and stretched to 3 × 1.5: the true area, and the normal of the tilted plane.
    const math::affine r = rotated_scaled(1.5f, 1.5f, 7.0f, float4(0, 0, 0, 1));
    list.clear();
    shape->add_emitters(r, list);
    EXPECT_NEAR(list[0].area, 4.5f, 1e-5f);
    // The normal is perpendicular to the images of both plane axes and lies on the same side as
    // the image of z.
    EXPECT_NEAR(simd::dot3(list[0].normal, r.x), 0.0f, 1e-6f);
    EXPECT_NEAR(simd::dot3(list[0].normal, r.y), 0.0f, 1e-6f);
    EXPECT_GT(simd::dot3(list[0].normal, r.z), 0.0f);

    // A sheared matrix: the normal is perpendicular to the plane, not the image of z.
    math::affine sheared = math::affine::identity();
    // The image of z tilts to (1, 0, 1), but the images of x and y are unchanged, so the plane and
    // its normal (0, 0, 1) stay where they were.
    sheared.z = float4(1, 0, 1, 0);
    list.clear();
    shape->add_emitters(sheared, list);
    EXPECT_NEAR(list[0].normal.x(), 0.0f, 1e-6f);
    EXPECT_NEAR(list[0].normal.z(), 1.0f, 1e-6f);
}

TEST_F(Plane, AreaSamplingFillsItsOutputs)
{
    auto shape = make_plane(2.0f, 1.0f);
    // Scaling x by 2 and y by 3 turns the 2 × 1 plane into 4 × 3, so the uniform area pdf is 1/12.
    const math::affine m = rotated_scaled(2.0f, 3.0f, 1.0f, float4(1, 1, 1, 1));
    const math::vec2f xi{0.25f, 0.75f};
    const std::uint32_t prim = 0;
    surface_record_t rec;
    // Every output starts at a wrong value, so each assertion shows that the output was written.
    rec.prim_id = 99;
    float pdf = -1;
    bool delta = true, valid = false;
    shape->sample_area({&m, &prim, &xi, &rec, &pdf, &delta, &valid});
    EXPECT_TRUE(valid);
    EXPECT_FALSE(delta);
    EXPECT_NEAR(pdf, 1.0f / 12.0f, 1e-6f);
    EXPECT_EQ(rec.prim_id, 0u);
    EXPECT_EQ(rec.uv.x(), 0.25f);
    EXPECT_EQ(rec.uv.y(), 0.75f);
    // xi = (0.25, 0.75) maps to the local point ((0.25 − ½)·2, (0.75 − ½)·1, 0) = (−0.5, 0.25, 0),
    // which is then carried through m.
    const float4 want = math::apply_point(m, float4(-0.5f, 0.25f, 0, 1));
    EXPECT_NEAR(rec.p.x(), want.x(), 1e-5f);
    EXPECT_NEAR(rec.p.y(), want.y(), 1e-5f);
    EXPECT_NEAR(rec.p.z(), want.z(), 1e-5f);
    EXPECT_NEAR(simd::dot3(rec.ng, rec.ng), 1.0f, 1e-5f);
    EXPECT_NEAR(simd::dot3(rec.s, rec.ng), 0.0f, 1e-5f);
    float pdf2 = 0;
    bool valid2 = false;
    // Evaluated for the record just sampled, the pdf must match the sampling pdf exactly.
    shape->pdf_area({&m, &rec, &pdf2, &valid2});
    EXPECT_TRUE(valid2);
    EXPECT_EQ(pdf2, pdf);

    // A degenerate matrix has no area: the samples are dropped.
    math::affine flat = math::affine::identity();
    // A zero y column collapses the plane onto a segment of area 0.
    flat.y = float4(0, 0, 0, 0);
    shape->sample_area({&flat, &prim, &xi, &rec, &pdf, &delta, &valid});
    EXPECT_FALSE(valid);
    shape->pdf_area({&flat, &rec, &pdf2, &valid2});
    EXPECT_FALSE(valid2);
}

TEST_F(Plane, SolidAngleSamplingGivesTheIrradianceOfARectangularLamp)
{
    // A 3 × 1.5 lamp (a 2 × 1 plane stretched by 1.5, rotated) and a point at distance
    // 1.2 on its normal through the centre, facing it.
    auto shape = make_plane(2.0f, 1.0f);
    // The z scale of 4 plays no part, because the plane has no extent along z.
    math::affine m = rotated_scaled(1.5f, 1.5f, 4.0f, float4(0, 0, 0, 1));
    // The lamp's normal comes from the linear part alone, so the translation set next cannot
    // affect it.
    const float4 n = transformed_normal(m.linear(), float4(0, 0, 1, 0));
    m.t = float4(0.3f, -0.2f, 0.7f, 1);
    // x sits 1.2 along the normal from the lamp's centre m.t, and nx points back toward the lamp.
    const float4 x = m.t + 1.2f * n;
    const float4 nx = -n;
    const double L = 3.0;
    // A k × k stratified grid with one sample at the midpoint of each cell, so 90 000 samples in
    // all.
    const int k = 300;
    double E = 0;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            const math::vec2f xi{(i + 0.5f) / k, (j + 0.5f) / k};
            const std::uint32_t prim = 0;
            surface_record_t rec;
            direction_pdf_t dir;
            float distance;
            bool delta, valid;
            shape->sample_solid_angle({&m, &x, &prim, &xi, &rec, &dir, &distance, &delta, &valid});
            ASSERT_TRUE(valid);
            float pdf;
            bool pdf_valid;
            shape->pdf_solid_angle({&m, &x, &rec, &dir.direction, &pdf, &pdf_valid});
            ASSERT_TRUE(pdf_valid);
            // pdf_solid_angle must agree with the sampler's own pdf to a relative 1e-4.
            ASSERT_NEAR(pdf, dir.pdf, 1e-4f * pdf);
            // Estimator for E = ∫ L·cosθ dω: the mean of L·cosθ/pdf, with cosθ measured against
            // the receiver normal nx.
            E += L * simd::dot3(nx, dir.direction) / dir.pdf;
        }
    E /= double(k) * k;
    // The point over the centre splits the 3 × 1.5 lamp into four 1.5 × 0.75 quarters, each with a
    // corner beneath it, so X = 1.25 and Y = 0.625 in every quarter. The estimate must fall within
    // 1 %.
    const double want = 4 * corner_irradiance(L, 1.5, 0.75, 1.2);
    EXPECT_NEAR(E, want, 0.01 * want);

    // The sampled point at the reference point is dropped.
    const math::vec2f centre{0.5f, 0.5f};
    const std::uint32_t prim = 0;
    surface_record_t rec;
    direction_pdf_t dir;
    float distance;
    bool delta, valid = true;
    // xi = (0.5, 0.5) samples the lamp's centre, which is the reference point m.t itself; valid
    // starts true, so the call must clear it.
    shape->sample_solid_angle({&m, &m.t, &prim, &centre, &rec, &dir, &distance, &delta, &valid});
    EXPECT_FALSE(valid);
}
