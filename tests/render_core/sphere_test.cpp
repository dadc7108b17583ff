// The analytic sphere: hits against Embree's own sphere primitive, the edge cases of the
// root solver, filter hand-over, surface records, emitter records and light sampling
// (irradiance of a spherical lamp, true area under a matrix).

#include "mesh_fixtures.h"

#include "shapes/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

using namespace mesh_fixtures;
using simd::float4;

namespace {

constexpr double pi = std::numbers::pi;

// Builds a sphere shape whose radius arrives as a float in the parameter map; ParametersAndBuild
// shows that a radius stored as a double is ignored, so the boost::any must hold a float.
plexo::iptr<i_shape_t> make_sphere(float radius)
{
    plexo::any_map params{{scenix::params::_radius_, boost::any(radius)}};
    plexo::iptr<i_shape_t> shape;
    sphere_t::create(shape, scenix::create_sphere(plexo::make_uany_map(params)), {}, displacement_stub::make(), 1.0f);
    return shape;
}

// Copies m and replaces only its translation column with (x, y, z, 1), keeping the linear part;
// this places a sphere at (5, 0, 0) or lifts the lamp to z = 6.
math::affine translated(const math::affine& m, float x, float y, float z)
{
    math::affine r = m;
    r.t = float4(x, y, z, 1);
    return r;
}

// A rotation about the axis (1, 1, 1)/√3 by 40° scaled by s.
math::affine rotated_scaled(float s)
{
    // Rodrigues' formula for the unit axis k = (1,1,1)/√3: every entry of k·kᵀ is 1/3, so kk = (1
    // − cos 40°)/3 ≈ 0.078 on and off the diagonal, and the cross-product term adds ±k·sin 40° ≈
    // ±0.371 off it.
    const double a = 40.0 * pi / 180.0, c = std::cos(a), sn = std::sin(a), k = 1.0 / std::sqrt(3.0);
    auto R = [&](int i, int j) {
        const double kk = k * k * (1 - c);
        const double e[3][3] = {{c + kk, kk - k * sn, kk + k * sn}, {kk + k * sn, c + kk, kk - k * sn},
                                {kk - k * sn, kk + k * sn, c + kk}};
        return float(s * e[i][j]);
    };
    // Each float4 holds one column of R, the image of one axis; R is orthogonal, so scaling by s
    // scales every length by s, and a radius-0.5 sphere under s = 3 has world radius 1.5.
    return {float4(R(0, 0), R(1, 0), R(2, 0), 0), float4(R(0, 1), R(1, 1), R(2, 1), 0),
            float4(R(0, 2), R(1, 2), R(2, 2), 0), float4(0, 0, 0, 1)};
}

// Each test gets a fresh device.
class Sphere : public ::testing::Test {
protected:
    plexo::iptr<VORTA_NS::i_device_t> device = device_t::create();
};

// Embree's point-sphere primitive of radius r at the origin, in its own scene.
class native_sphere_scene {
public:
    // Stores one float4 vertex (x, y, z, radius) with a 16-byte stride; attaching the geometry
    // lets the scene hold its own reference, so the local handle is released before the scene is
    // committed.
    native_sphere_scene(RTCDevice device, float r)
    {
        m_scene = rtcNewScene(device);
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
        auto* v = static_cast<float*>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), 1));
        v[0] = v[1] = v[2] = 0;
        v[3] = r;
        rtcCommitGeometry(g);
        rtcAttachGeometry(m_scene, g);
        rtcReleaseGeometry(g);
        rtcCommitScene(m_scene);
    }
    ~native_sphere_scene() { rtcReleaseScene(m_scene); }
    RTCScene scene() const { return m_scene; }

private:
    RTCScene m_scene;
};

// Zero-initialises the ray-hit, opens the interval to infinity and sets every mask bit; geomID and
// instID[0] start invalid, so a geomID still invalid after a query means a miss.
RTCRayHit make_ray(const vec4f& o, const vec4f& d, float tnear = 0)
{
    RTCRayHit rh{};
    rh.ray.org_x = o[0], rh.ray.org_y = o[1], rh.ray.org_z = o[2];
    rh.ray.dir_x = d[0], rh.ray.dir_y = d[1], rh.ray.dir_z = d[2];
    rh.ray.tnear = tnear;
    rh.ray.tfar = std::numeric_limits<float>::infinity();
    rh.ray.mask = 0xffffffffu;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return rh;
}

} // namespace

// Casts 100000 random rays at our sphere and at Embree's native sphere and compares hit or miss,
// distance and normal.
TEST_F(Sphere, HitsAgreeWithEmbreesNativeSphere)
{
    const float r = 1.5f;
    auto shape = make_sphere(r);
    one_shape_scene ours(*device, shape);
    native_sphere_scene native(device->get_rtc_device(), r);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> U(-1.0f, 1.0f);
    int compared = 0, hits = 0;
    for (int i = 0; i < 100000; ++i) {
        // Origins outside and inside, directions aimed near the sphere.
        const vec4f o{4 * U(rng), 4 * U(rng), 4 * U(rng), 0};
        const vec4f target{2 * U(rng), 2 * U(rng), 2 * U(rng), 0};
        const vec4f d{target[0] - o[0], target[1] - o[1], target[2] - o[2], 0};
        // Skip grazing rays, where the two solvers may round differently.
        const double dd = double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
        const double od = double(o[0]) * d[0] + double(o[1]) * d[1] + double(o[2]) * d[2];
        const double oo = double(o[0]) * o[0] + double(o[1]) * o[1] + double(o[2]) * o[2];
        const double closest2 = oo - od * od / dd;
        if (std::abs(std::sqrt(std::max(0.0, closest2)) - r) < 1e-3)
            continue;
        RTCRayHit a = make_ray(o, d), b = make_ray(o, d);
        VORTA_NS::rtcIntersect1(ours.scene(), &a);
        VORTA_NS::rtcIntersect1(native.scene(), &b);
        ++compared;
        // Both intersectors must agree on whether the ray hits at all.
        ASSERT_EQ(a.hit.geomID == RTC_INVALID_GEOMETRY_ID, b.hit.geomID == RTC_INVALID_GEOMETRY_ID) << "ray " << i;
        if (a.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            continue;
        ++hits;
        // The tolerance is absolute (1e-5) for t up to 1 and relative beyond it.
        const float scale = std::max(1.0f, b.ray.tfar);
        ASSERT_NEAR(a.ray.tfar, b.ray.tfar, 1e-5f * scale) << "ray " << i;
        // Our normal is unit; Embree's is the unnormalised p − c.
        const float len = std::sqrt(b.hit.Ng_x * b.hit.Ng_x + b.hit.Ng_y * b.hit.Ng_y + b.hit.Ng_z * b.hit.Ng_z);
        ASSERT_NEAR(a.hit.Ng_x, b.hit.Ng_x / len, 1e-4f);
        ASSERT_NEAR(a.hit.Ng_y, b.hit.Ng_y / len, 1e-4f);
        ASSERT_NEAR(a.hit.Ng_z, b.hit.Ng_z / len, 1e-4f);
    }
    // These floors keep the test from passing on a handful of skipped or missed rays.
    EXPECT_GT(compared, 99000);
    EXPECT_GT(hits, 20000);
}

TEST_F(Sphere, RootEdgeCases)
{
    auto shape = make_sphere(1.0f);
    one_shape_scene scene(*device, shape);
    // The line y = 1 touches the unit sphere: disc = 0 is a miss.
    EXPECT_FALSE(scene.intersect({-5, 1, 0, 0}, {1, 0, 0, 0}));
    // From inside, the near root lies behind: the far side is hit.
    auto inside = scene.intersect({0.25f, 0, 0, 0}, {1, 0, 0, 0});
    ASSERT_TRUE(inside);
    // From x = 0.25 moving along +x the far wall x = 1 is reached at t = 0.75, with the outward
    // normal +x.
    EXPECT_NEAR(inside->ray.tfar, 0.75f, 1e-6f);
    EXPECT_NEAR(inside->hit.Ng_x, 1.0f, 1e-6f);
    // A direction without z still hits; the near root is the one reported.
    auto outside = scene.intersect({-3, 0, 0, 0}, {1, 0, 0, 0});
    ASSERT_TRUE(outside);
    // From x = −3 the near wall x = −1 is at t = 2, with normal −x.
    EXPECT_NEAR(outside->ray.tfar, 2.0f, 1e-6f);
    EXPECT_NEAR(outside->hit.Ng_x, -1.0f, 1e-6f);
    // Behind the ray, nothing.
    EXPECT_FALSE(scene.intersect({3, 0, 0, 0}, {1, 0, 0, 0}));
    // Unnormalised directions: t is in units of the direction.
    auto scaled = scene.intersect({-3, 0, 0, 0}, {4, 0, 0, 0});
    ASSERT_TRUE(scaled);
    // The direction has length 4, so a distance of 2 is t = 0.5.
    EXPECT_NEAR(scaled->ray.tfar, 0.5f, 1e-6f);
}

// A ray from far away must land on the surface to within the rounding of its origin, not of
// the origin's square: a hit point inside the surface sends the next ray into the sphere again.
TEST_F(Sphere, HitsFromAfarLieOnTheSurface)
{
    const float r = 1.0f;
    auto shape = make_sphere(r);
    one_shape_scene scene(*device, shape);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> U(-1.0f, 1.0f);
    // For each distance, the worst deviation of a recomputed hit point from the surface is
    // collected.
    for (const float distance : {10.0f, 100.0f, 1000.0f, 10000.0f}) {
        double worst = 0;
        for (int i = 0; i < 2000; ++i) {
            vec4f o{U(rng), U(rng), U(rng), 0};
            const float len = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
            // Points are drawn in the unit ball; lengths at or below 0.1 are dropped so that
            // scaling onto the shell at the given distance does not magnify tiny vectors.
            if (!(len > 0.1f) || len > 1.0f)
                continue;
            for (int k = 0; k < 3; ++k)
                o[k] *= distance / len;
            // Aimed at a point within 0.9 radii of the centre: no grazing hit.
            const vec4f target{0.5f * U(rng), 0.5f * U(rng), 0.5f * U(rng), 0};
            const vec4f d{target[0] - o[0], target[1] - o[1], target[2] - o[2], 0};
            auto hit = scene.intersect(o, d);
            ASSERT_TRUE(hit) << "distance " << distance << ", ray " << i;
            const double t = hit->ray.tfar;
            double p2 = 0;
            for (int k = 0; k < 3; ++k)
                p2 += (double(o[k]) + t * double(d[k])) * (double(o[k]) + t * double(d[k]));
            worst = std::max(worst, std::abs(std::sqrt(p2) - double(r)));
        }
        // A few roundings of the origin's coordinates (2^-24 each).
        EXPECT_LT(worst, 8.0 * double(distance) * 0x1p-24) << "distance " << distance;
        std::printf("distance %g: hits up to %.3g off the surface\n", double(distance), worst);
    }
}

namespace {

// An argument filter that rejects every candidate nearer than reject_below.
float reject_below = 0;
// Counts the filter's invocations.
int filter_calls = 0;
// Clears valid[i] for every lane whose candidate distance is below reject_below; the other lanes
// are left as Embree passed them.
void reject_near(const RTCFilterFunctionNArguments* args)
{
    ++filter_calls;
    for (unsigned i = 0; i < args->N; ++i)
        if (RTCRayN_tfar(args->ray, args->N, i) < reject_below)
            args->valid[i] = 0;
}

} // namespace

TEST_F(Sphere, AFilterRejectingTheNearHitLetsTheFarHitThrough)
{
    auto shape = make_sphere(1.0f);
    auto geometry = geometry_of(shape);
    geometry->build(*device);
    RTCScene scene = rtcNewScene(device->get_rtc_device());
    // The argument filter is only called when the scene carries this flag and the query sets the
    // matching flag below.
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_FILTER_FUNCTION_IN_ARGUMENTS);
    // Attaching under ID 3 lets the geomID check prove that the ID the caller chose comes through.
    rtcAttachGeometryByID(scene, geometry->get_geometry(), 3);
    rtcCommitScene(scene);

    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    args.flags = RTC_RAY_QUERY_FLAG_INVOKE_ARGUMENT_FILTER;
    args.filter = reject_near;
    reject_below = 2.5f;
    filter_calls = 0;
    RTCRayHit rh = make_ray({-3, 0, 0, 0}, {1, 0, 0, 0});
    VORTA_NS::rtcIntersect1(scene, &rh, &args);
    // Two candidates reach the filter: t = 2 at x = −1, which is rejected as below 2.5, then t = 4
    // at x = 1, which is accepted.
    EXPECT_EQ(filter_calls, 2);
    ASSERT_EQ(rh.hit.geomID, 3u);
    EXPECT_NEAR(rh.ray.tfar, 4.0f, 1e-6f);
    EXPECT_NEAR(rh.hit.Ng_x, 1.0f, 1e-6f);

    // Occlusion: rejecting both candidates leaves the ray unoccluded; accepting one marks it.
    RTCOccludedArguments oargs;
    rtcInitOccludedArguments(&oargs);
    oargs.flags = RTC_RAY_QUERY_FLAG_INVOKE_ARGUMENT_FILTER;
    oargs.filter = reject_near;
    // A threshold of 10 rejects both candidates (t = 2 and t = 4), so tfar keeps its initial
    // infinity.
    reject_below = 10.0f;
    RTCRay ray = make_ray({-3, 0, 0, 0}, {1, 0, 0, 0}).ray;
    VORTA_NS::rtcOccluded1(scene, &ray, &oargs);
    EXPECT_GT(ray.tfar, 0.0f);
    reject_below = 2.5f;
    ray = make_ray({-3, 0, 0, 0}, {1, 0, 0, 0}).ray;
    VORTA_NS::rtcOccluded1(scene, &ray, &oargs);
    // With 2.5 the candidate at t = 4 survives, and Embree marks an occluded ray by setting tfar
    // to −∞.
    EXPECT_EQ(ray.tfar, -std::numeric_limits<float>::infinity());
    rtcReleaseScene(scene);
}

TEST_F(Sphere, SurfaceRecordsFollowTheParametrisation)
{
    const float r = 2.0f;
    auto shape = make_sphere(r);
    one_shape_scene scene(*device, shape);
    struct row {
        vec4f origin, direction;
        float u, v;
    };
    // Hits at (2, 0, 0), (0, 2, 0) and (−2, 0, 0) give u = 0, 0.25 and 0.5 at v = 0.5. The last
    // ray lands at azimuth atan2(−0.8, 0.6) ≈ −53.13°, which wraps to 306.87°/360 ≈ 0.8524; its v
    // of zero means v is not checked.
    const row rows[] = {
        {{5, 0, 0, 0}, {-1, 0, 0, 0}, 0.0f, 0.5f},
        {{0, 5, 0, 0}, {0, -1, 0, 0}, 0.25f, 0.5f},
        {{-5, 0, 0, 0}, {1, 0, 0, 0}, 0.5f, 0.5f},
        {{0.6f, -0.8f, 5, 0}, {0, 0, -1, 0}, 0.8524164f, 0.0f},  // near the north pole
    };
    for (const row& c : rows) {
        auto rec = scene.record(c.origin, c.direction);
        ASSERT_TRUE(rec);
        const float4 n = rec->ng;
        EXPECT_NEAR(rec->u, c.u, 1e-5f);
        if (c.v > 0) {
            EXPECT_NEAR(rec->v, c.v, 1e-5f);
        }
        // uv.x equals u exactly, and uv.y equals 1 − v exactly.
        EXPECT_NEAR(rec->uv.x(), rec->u, 0);
        EXPECT_NEAR(rec->uv.y(), 1.0f - rec->v, 0);
        // p = r·ng holds only if ng is the unit outward normal and p lies on the sphere.
        EXPECT_NEAR(simd::dot3(rec->p - r * n, rec->p - r * n), 0.0f, 1e-10f);
        // The derivatives match finite differences of p(u, v) = r·(sin πv cos 2πu, sin πv sin 2πu, cos πv).
        auto p_of = [&](double u, double v) {
            return std::array<double, 3>{r * std::sin(pi * v) * std::cos(2 * pi * u),
                                         r * std::sin(pi * v) * std::sin(2 * pi * u), r * std::cos(pi * v)};
        };
        // Central differences with h = 1e-5; in the first row ∂p/∂u = (0, 2πr, 0) ≈ (0, 12.57, 0).
        const double h = 1e-5;
        const auto pu0 = p_of(rec->u - h, rec->v), pu1 = p_of(rec->u + h, rec->v);
        const auto pv0 = p_of(rec->u, rec->v - h), pv1 = p_of(rec->u, rec->v + h);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(rec->dpdu[k], (pu1[k] - pu0[k]) / (2 * h), 2e-2);
            EXPECT_NEAR(rec->dpdv[k], (pv1[k] - pv0[k]) / (2 * h), 2e-2);
        }
        // s must be a unit vector tangent to ng, and t a unit vector.
        EXPECT_NEAR(simd::dot3(rec->s, rec->s), 1.0f, 1e-5f);
        EXPECT_NEAR(simd::dot3(rec->s, n), 0.0f, 1e-5f);
        EXPECT_NEAR(simd::dot3(rec->t, rec->t), 1.0f, 1e-5f);
    }
}

TEST_F(Sphere, PolesFallBackToTheTangentFrame)
{
    auto shape = make_sphere(1.0f);
    for (float z : {1.0f, -1.0f}) {
        RTCRay ray{};
        RTCHit hit{};
        // At v = 0 or 1, sin πv = 0, so ∂p/∂u is zero. The record must still give unit, mutually
        // orthogonal s and t, with s orthogonal to ng and no NaN.
        hit.Ng_z = z;
        hit.u = 0;
        hit.v = z > 0 ? 0.0f : 1.0f;
        surface_record_t rec;
        shape->fill_surface_record(ray, hit, rec);
        EXPECT_NEAR(simd::dot3(rec.s, rec.s), 1.0f, 1e-5f) << z;
        EXPECT_NEAR(simd::dot3(rec.t, rec.t), 1.0f, 1e-5f) << z;
        EXPECT_NEAR(simd::dot3(rec.s, rec.ng), 0.0f, 1e-6f) << z;
        EXPECT_NEAR(simd::dot3(rec.s, rec.t), 0.0f, 1e-6f) << z;
        EXPECT_FALSE(std::isnan(rec.s.x()) || std::isnan(rec.t.x()));
    }
}

TEST_F(Sphere, EmitterRecordHasBoundsAndTheTrueArea)
{
    auto shape = make_sphere(0.5f);
    std::vector<emitter_primitive_t> list;
    shape->add_emitters(translated(math::affine::identity(), 5, 0, 0), list);
    ASSERT_EQ(list.size(), 1u);
    // Radius 0.5 centred at (5, 0, 0) gives bounds x ∈ [4.5, 5.5] and y, z ∈ [−0.5, 0.5].
    EXPECT_NEAR(list[0].lower.x(), 4.5f, 1e-6f);
    EXPECT_NEAR(list[0].upper.x(), 5.5f, 1e-6f);
    EXPECT_NEAR(list[0].lower.y(), -0.5f, 1e-6f);
    EXPECT_NEAR(list[0].upper.z(), 0.5f, 1e-6f);
    // A zero normal is expected, since a sphere has no single facing direction.
    EXPECT_EQ(simd::dot3(list[0].normal, list[0].normal), 0.0f);
    // The area is 4π·0.5² = π.
    EXPECT_NEAR(list[0].area, float(pi), 1e-4f);

    // A rotated sphere of world radius 1.5 has area 4π·1.5², not 4π·0.25·k.
    list.clear();
    shape->add_emitters(rotated_scaled(3.0f), list);
    EXPECT_NEAR(list[0].area, float(4 * pi * 1.5 * 1.5), 1e-3f);

    // A prolate spheroid (semi-axes 0.5, 0.5, 1.5): A = 2πa²(1 + c/(a·e)·asin e).
    math::affine m = math::affine::identity();
    // Scaling z by 3 gives semi-axes 0.5, 0.5 and 1.5, so e = √(1 − 0.25/2.25) = √(8/9) ≈ 0.943.
    m.z = float4(0, 0, 3, 0);
    list.clear();
    shape->add_emitters(m, list);
    const double a = 0.5, c = 1.5, e = std::sqrt(1 - a * a / (c * c));
    EXPECT_NEAR(list[0].area, 2 * pi * a * a * (1 + c / (a * e) * std::asin(e)), 2e-3 * list[0].area);
}

TEST_F(Sphere, AreaDensityIntegratesToTheAreaUnderAnyMatrix)
{
    // E[1/p] over points sampled with density p is the area.
    auto shape = make_sphere(0.5f);
    math::affine m = math::affine::identity();
    // A shear (x picks up 0.3·y) plus a z stretch make a general ellipsoid with no closed-form
    // check, so the estimate is compared with the emitter record's area.
    m.x = float4(1, 0.3f, 0, 0);
    m.z = float4(0, 0, 3, 0);
    std::vector<emitter_primitive_t> list;
    shape->add_emitters(m, list);
    const int n = 256;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const math::vec2f xi{(i + 0.5f) / n, (j + 0.5f) / n};
            const std::uint32_t prim = 0;
            surface_record_t rec;
            float pdf = 0, pdf2 = 0;
            bool delta = true, valid = false, valid2 = false;
            // Midpoint samples on a 256×256 grid. pdf_area must reproduce sample_area's density to
            // 1e-6 relative, and the mean of 1/pdf estimates the area to 0.2%.
            shape->sample_area({&m, &prim, &xi, &rec, &pdf, &delta, &valid});
            ASSERT_TRUE(valid);
            EXPECT_FALSE(delta);
            shape->pdf_area({&m, &rec, &pdf2, &valid2});
            ASSERT_TRUE(valid2);
            ASSERT_NEAR(pdf2, pdf, 1e-6f * pdf);
            sum += 1.0 / pdf;
        }
    EXPECT_NEAR(sum / (n * n), list[0].area, 2e-3 * list[0].area);
}

TEST_F(Sphere, SampledPointsCarryTheirSampleValuesAsTextureCoordinates)
{
    auto shape = make_sphere(1.0f);
    const math::affine m = math::affine::identity();
    const math::vec2f xi{0.3f, 0.2f};
    const std::uint32_t prim = 0;
    surface_record_t rec;
    float pdf;
    bool delta, valid;
    shape->sample_area({&m, &prim, &xi, &rec, &pdf, &delta, &valid});
    EXPECT_NEAR(rec.uv.x(), 0.3f, 1e-7f);
    // uv.y is 1 − ξ₂ = 0.8.
    EXPECT_NEAR(rec.uv.y(), 0.8f, 1e-7f);
    // z = 1 − 2ξ₂ = 0.6 is the area-uniform mapping onto the unit sphere.
    EXPECT_NEAR(rec.p.z(), 1.0f - 2.0f * 0.2f, 1e-6f);
    // Hence the density is 1/(4π).
    EXPECT_NEAR(pdf, 1.0f / float(4 * pi), 1e-7f);
}

TEST_F(Sphere, SolidAngleSamplingGivesTheIrradianceOfASphericalLamp)
{
    // A lamp of world radius R = 1.5 (unit sphere, rotated and scaled) at distance D = 6 from
    // a point facing it: E = π·L·(R/D)².
    auto shape = make_sphere(0.5f);
    // Radius 0.5 under rotated_scaled(3) gives world radius 1.5, centred at z = 6.
    const math::affine m = translated(rotated_scaled(3.0f), 0, 0, 6);
    const float4 x(0, 0, 0, 1), nx(0, 0, 1, 0);
    const double L = 2.0, R = 1.5, D = 6.0;
    const int n = 400;
    double E = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const math::vec2f xi{(i + 0.5f) / n, (j + 0.5f) / n};
            const std::uint32_t prim = 0;
            surface_record_t rec;
            direction_pdf_t dir;
            float distance;
            bool delta, valid;
            shape->sample_solid_angle({&m, &x, &prim, &xi, &rec, &dir, &distance, &delta, &valid});
            ASSERT_TRUE(valid);
            // Points on the far side are hidden by the lamp itself.
            if (simd::dot3(rec.ng, dir.direction) >= 0)
                continue;
            float pdf;
            bool pdf_valid;
            shape->pdf_solid_angle({&m, &x, &rec, &dir.direction, &pdf, &pdf_valid});
            ASSERT_TRUE(pdf_valid);
            // pdf_solid_angle must recompute the density that sample_solid_angle reported, to 1e-4
            // relative.
            ASSERT_NEAR(pdf, dir.pdf, 1e-4f * pdf);
            // The estimator is L·cos θ / pdf, averaged over 400² = 160000 samples.
            E += L * simd::dot3(nx, dir.direction) / dir.pdf;
        }
    E /= double(n) * n;
    // The expected value is π·2·(1.5/6)² ≈ 0.393, with a tolerance of 1%.
    EXPECT_NEAR(E, pi * L * (R / D) * (R / D), 0.01 * pi * L * (R / D) * (R / D));
}

TEST_F(Sphere, ParametersAndBuild)
{
    // A missing or mistyped radius keeps 1.
    plexo::iptr<i_shape_t> shape;
    // A double 2.0 is not taken as the radius, so the radius stays 1.
    plexo::any_map wrong{{scenix::params::_radius_, boost::any(2.0)}};
    sphere_t::create(shape, scenix::create_sphere(plexo::make_uany_map(wrong)), {}, displacement_stub::make(), 1.0f);
    EXPECT_EQ(static_cast<sphere_t&>(*shape).radius(), 1.0f);
    EXPECT_EQ(shape->memory_size(), 0u);
    auto geometry = geometry_of(shape);
    // Before build, rtc_type is −1 and there is no RTC geometry.
    EXPECT_EQ(static_cast<sphere_t&>(*shape).rtc_type(), -1);
    EXPECT_EQ(geometry->get_geometry(), nullptr);
    geometry->build(*device);
    // Build creates a user geometry whose user data is the shape itself.
    EXPECT_EQ(static_cast<sphere_t&>(*shape).rtc_type(), RTC_GEOMETRY_TYPE_USER);
    RTCGeometry first = geometry->get_geometry();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rtcGetGeometryUserData(first), static_cast<void*>(shape.get()));
    // Building a second time still leaves a geometry and raises no device error.
    geometry->build(*device);
    EXPECT_NE(geometry->get_geometry(), nullptr);
    EXPECT_EQ(take_error(*device), 0);
    // The geometry mask is honoured.
    plexo::any_map masked{{scenix::params::_geometry_mask_, boost::any(2)}};
    sphere_t::create(shape, scenix::create_sphere(plexo::make_uany_map(masked)), {}, displacement_stub::make(), 1.0f);
    one_shape_scene scene(*device, shape);
    RTCRayHit rh = make_ray({-3, 0, 0, 0}, {1, 0, 0, 0});
    // Ray mask 1 shares no bit with geometry mask 2, so it misses; mask 2 hits geometry 0.
    rh.ray.mask = 1;
    VORTA_NS::rtcIntersect1(scene.scene(), &rh);
    EXPECT_EQ(rh.hit.geomID, RTC_INVALID_GEOMETRY_ID);
    rh = make_ray({-3, 0, 0, 0}, {1, 0, 0, 0});
    rh.ray.mask = 2;
    VORTA_NS::rtcIntersect1(scene.scene(), &rh);
    EXPECT_EQ(rh.hit.geomID, 0u);
}
