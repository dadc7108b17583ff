// Ray footprints at hits and the transport of ray differentials through specular
// reflection and refraction.

#include "integrators/ray_differentials.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace VORTA_NS;
using simd::dot3;
using simd::float4;

float4 unit(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    return float4(x / l, y / l, z / l, 0.0f);
}

void set3(float* out, const float4& v)
{
    out[0] = v.x(), out[1] = v.y(), out[2] = v.z(), out[3] = 0.0f;
}

float4 get3(const float* v) { return float4(v[0], v[1], v[2], 0.0f); }

RTCRayHit ray_to(const float4& origin, const float4& direction, float t, unsigned instance = 1)
{
    RTCRayHit r{};
    r.ray.org_x = origin.x(), r.ray.org_y = origin.y(), r.ray.org_z = origin.z();
    r.ray.dir_x = direction.x(), r.ray.dir_y = direction.y(), r.ray.dir_z = direction.z();
    r.ray.tfar = t;
    r.hit.instID[0] = instance;
    return r;
}

// A hit on the plane through p with normal ng, parameterised by dpdu and dpdv.
surface_record_t plane_hit(const float4& p, const float4& ng, const float4& dpdu, const float4& dpdv)
{
    surface_record_t h;
    h.p = p;
    h.ng = ng;
    h.ns = ng;
    h.dpdu = dpdu;
    h.dpdv = dpdv;
    return h;
}

void expect_near3(const float4& a, const float4& b, float tolerance, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " component " << i;
}

TEST(ray_footprint, offset_rays_meet_the_tangent_plane)
{
    struct footprint_case {
        const char* name;
        float4 ng, dpdu, dpdv;
        float4 origin, direction;    // the main ray, which hits the origin of the plane
        float4 origin_x, direction_x, origin_y, direction_y;
        float4 dpdx, dpdy;           // expected
        float4 duv;                  // expected du/dx, dv/dx, du/dy, dv/dy
    } cases[] = {
        {"z plane", float4(0, 0, 1, 0), float4(2, 0, 0, 0), float4(0, 3, 0, 0), float4(0, 0, 5, 0),
         float4(0, 0, -1, 0), float4(0.1f, 0, 5, 0), float4(0, 0, -1, 0), float4(0, 0, 5, 0),
         unit(0, 0.02f, -1), float4(0.1f, 0, 0, 0), float4(0, 0.1f, 0, 0), float4(0.05f, 0, 0, 0.1f / 3)},
        // ng along x: the system is solved on y and z; dpdu and dpdv are skewed.
        {"x plane, skewed parameters", float4(-1, 0, 0, 0), float4(0, 1, 1, 0), float4(0, 0, 2, 0),
         float4(4, 0, 0, 0), float4(-1, 0, 0, 0), float4(4, 0.2f, 0, 0), float4(-1, 0, 0, 0),
         float4(4, 0, 0.4f, 0), float4(-1, 0, 0, 0), float4(0, 0.2f, 0, 0), float4(0, 0, 0.4f, 0),
         float4(0.2f, -0.1f, 0, 0.2f)},
    };
    for (const auto& c : cases) {
        surface_record_t hit = plane_hit(float4(0.0f), c.ng, c.dpdu, c.dpdv);
        ray_differential_t d{};
        set3(d.origin_x, c.origin_x), set3(d.direction_x, c.direction_x);
        set3(d.origin_y, c.origin_y), set3(d.direction_y, c.direction_y);
        ASSERT_TRUE(footprint_from_differentials(ray_to(c.origin, c.direction, 5.0f), d, hit)) << c.name;
        expect_near3(hit.dpdx, c.dpdx, 1e-5f, c.name);
        expect_near3(hit.dpdy, c.dpdy, 1e-5f, c.name);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(hit.duv_dxy[i], c.duv[i], 1e-5f) << c.name << " duv " << i;
    }
}

TEST(ray_footprint, parallel_or_degenerate_cases_report_false_and_keep_the_record)
{
    // Offset rays parallel to the plane: nothing changes.
    surface_record_t hit = plane_hit(float4(0.0f), float4(0, 0, 1, 0), float4(1, 0, 0, 0), float4(0, 1, 0, 0));
    ray_differential_t d{};
    set3(d.origin_x, float4(0, 0, 1, 0)), set3(d.direction_x, float4(1, 0, 0, 0));
    set3(d.origin_y, float4(0, 0, 1, 0)), set3(d.direction_y, float4(0, 0, -1, 0));
    const RTCRayHit ray = ray_to(float4(0, 0, 1, 0), float4(0, 0, -1, 0), 1.0f);
    EXPECT_FALSE(footprint_from_differentials(ray, d, hit));
    expect_near3(hit.dpdx, float4(0.0f), 0.0f, "dpdx");
    expect_near3(hit.dpdy, float4(0.0f), 0.0f, "dpdy");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hit.duv_dxy[i], 0.0f);

    // A degenerate parameterisation (dpdu = dpdv): the texture derivatives stay.
    surface_record_t flat = plane_hit(float4(0.0f), float4(0, 0, 1, 0), float4(1, 0, 0, 0), float4(1, 0, 0, 0));
    flat.duv_dxy = float4(7, 7, 7, 7);
    set3(d.direction_x, float4(0, 0, -1, 0));
    EXPECT_FALSE(footprint_from_spread(ray, 4.0f, flat));
    EXPECT_EQ(flat.duv_dxy[0], 7.0f);
}

TEST(ray_footprint, environment_and_spread_footprints)
{
    // The environment (instance 0): offset directions less the hit's p.
    surface_record_t env = plane_hit(float4(0, 0, 1, 0), float4(0, 0, -1, 0), float4(1, 0, 0, 0), float4(0, 1, 0, 0));
    ray_differential_t d{};
    set3(d.direction_x, unit(0.01f, 0, 1)), set3(d.direction_y, unit(0, 0.01f, 1));
    footprint_from_differentials(ray_to(float4(0.0f), float4(0, 0, 1, 0), 1e30f, 0), d, env);
    expect_near3(env.dpdx, unit(0.01f, 0, 1) - float4(0, 0, 1, 0), 1e-6f, "environment dpdx");

    // Spread: a footprint of radius sqrt(d / s) in the tangent plane.
    surface_record_t hit = plane_hit(float4(0.0f), unit(0, 1, 1), float4(1, 0, 0, 0), unit(0, 1, -1));
    ASSERT_TRUE(footprint_from_spread(ray_to(float4(0, 3, 3, 0), unit(0, -1, -1), 4.0f), 16.0f, hit));
    EXPECT_NEAR(std::sqrt(dot3(hit.dpdx, hit.dpdx)), 0.5f, 1e-5f);
    EXPECT_NEAR(std::sqrt(dot3(hit.dpdy, hit.dpdy)), 0.5f, 1e-5f);
    EXPECT_NEAR(dot3(hit.dpdx, hit.ng), 0.0f, 1e-6f);
    EXPECT_NEAR(dot3(hit.dpdy, hit.ng), 0.0f, 1e-6f);
    EXPECT_NEAR(dot3(hit.dpdx, hit.dpdy), 0.0f, 1e-6f);
    // An environment hit lies at distance 1 on the sphere of directions: radius sqrt(1 / s),
    // however far the ray's far distance reaches.
    for (const float spread : {1.0f, 16.0f, 400.0f}) {
        surface_record_t sky = hit;
        footprint_from_spread(ray_to(float4(0.0f), unit(0, 1, 1), 1e30f, 0), spread, sky);
        EXPECT_NEAR(std::sqrt(dot3(sky.dpdx, sky.dpdx)), 1.0f / std::sqrt(spread), 1e-5f) << spread;
    }

    // The camera ray's spread: 1/θ² of the nearer differential direction.
    RTCRay camera{};
    camera.dir_z = -1;
    ray_differential_t cd{};
    const float theta = 0.01f;
    set3(cd.direction_x, float4(std::sin(theta), 0, -std::cos(theta), 0));
    set3(cd.direction_y, float4(0, std::sin(2 * theta), -std::cos(2 * theta), 0));
    EXPECT_NEAR(camera_ray_spread(camera, cd), 1.0f / (4 * theta * theta), 30.0f);
}

float4 reflect(const float4& d, const float4& n) { return d - n * (2.0f * dot3(d, n)); }

// Snell's law for a unit direction d arriving against n with relative index eta.
float4 refract(const float4& d, const float4& n, float eta)
{
    const float c = -dot3(d, n);
    const float k = 1.0f - eta * eta * (1.0f - c * c);
    return d * eta + n * (eta * c - std::sqrt(k));
}

// On a flat mirror the offset rays reflect exactly: the transported differentials must be
// the reflections of the offset rays at their own hit points.
TEST(ray_differential_transport, flat_mirror_reflects_the_offset_rays)
{
    const float4 n(0, 0, 1, 0);
    const float4 o(-2, 0.3f, 2, 0);
    const float4 dir = unit(1, -0.15f, -1);
    const float t = -o.z() / dir.z();
    const float4 p = o + dir * t;
    surface_record_t hit = plane_hit(p, n, float4(1, 0, 0, 0), float4(0, 1, 0, 0));
    const float4 dx = unit(1.02f, -0.15f, -1), dy = unit(1, -0.13f, -1);
    ray_differential_t d{};
    set3(d.origin_x, o), set3(d.direction_x, dx), set3(d.origin_y, o), set3(d.direction_y, dy);
    ASSERT_TRUE(footprint_from_differentials(ray_to(o, dir, t), d, hit));

    const bsdf_frame_t frame{float4(1, 0, 0, 0), float4(0, 1, 0, 0), n, float4(0.0f), float4(0.0f)};
    const float4 wo = -dir;
    reflect_differentials(wo, reflect(dir, n), hit, frame, d);
    for (const auto& [origin, direction, offset] :
         {std::tuple{d.origin_x, d.direction_x, dx}, std::tuple{d.origin_y, d.direction_y, dy}}) {
        const float to = -o.z() / offset.z();
        expect_near3(get3(origin), o + offset * to, 1e-5f, "origin");
        expect_near3(get3(direction), reflect(offset, n), 1e-5f, "direction");
    }
}

// Through a flat interface the transported directions match Snell's law for the offset
// rays to first order.
TEST(ray_differential_transport, flat_interface_refracts_the_offset_rays)
{
    for (const float eta : {1.0f / 1.5f, 1.33f / 1.0f}) {
        const float4 n(0, 0, 1, 0);
        const float4 o(-1, 0, 2, 0);
        const float4 dir = unit(0.4f, 0.1f, -1);
        const float t = -o.z() / dir.z();
        surface_record_t hit = plane_hit(o + dir * t, n, float4(1, 0, 0, 0), float4(0, 1, 0, 0));
        const float4 dx = unit(0.401f, 0.1f, -1), dy = unit(0.4f, 0.101f, -1);
        ray_differential_t d{};
        set3(d.origin_x, o), set3(d.direction_x, dx), set3(d.origin_y, o), set3(d.direction_y, dy);
        ASSERT_TRUE(footprint_from_differentials(ray_to(o, dir, t), d, hit));
        const bsdf_frame_t frame{float4(1, 0, 0, 0), float4(0, 1, 0, 0), n, float4(0.0f), float4(0.0f)};
        refract_differentials(-dir, refract(dir, n, eta), hit, frame, eta, d);
        expect_near3(get3(d.direction_x), refract(dx, n, eta), 2e-5f, "x direction");
        expect_near3(get3(d.direction_y), refract(dy, n, eta), 2e-5f, "y direction");
        // The same from below (wo against the frame normal): the normal is turned over.
        const bsdf_frame_t below{float4(1, 0, 0, 0), float4(0, 1, 0, 0), -n, float4(0.0f), float4(0.0f)};
        ray_differential_t e{};
        set3(e.origin_x, o), set3(e.direction_x, dx), set3(e.origin_y, o), set3(e.direction_y, dy);
        refract_differentials(-dir, refract(dir, n, eta), hit, below, eta, e);
        expect_near3(get3(e.direction_x), refract(dx, n, eta), 2e-5f, "x direction, flipped frame");
    }
}

} // namespace
