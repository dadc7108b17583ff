// Probe rays of scenes without lights: the unoccluded fraction of cosine-weighted rays of
// limited length, and the clay shading it gives.

#include "ray_services_support.h"

#include "integrators/probe_occlusion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ray_services;

class probe_test : public ray_services_scene {
protected:
    // 16 stratified probe points.
    std::vector<math::vec2f> points()
    {
        std::vector<math::vec2f> p;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                p.push_back({(i + 0.5f) / 4, (j + 0.5f) / 4});
        return p;
    }

    // A hit facing +z at `position`, reached by a ray going down.
    probe_request_t request(float4 position, float length, const i_bsdf* bsdf = nullptr)
    {
        hit = surface_record_t{};
        hit.p = position;
        hit.ng = hit.ns = float4(0, 0, 1, 0);
        hit.s = float4(1, 0, 0, 0);
        hit.t = float4(0, 1, 0, 0);
        hit.error_scale = 1.0f;
        ray = ray_from(position + float4(0, 0, 1, 0), float4(0, 0, -1, 0), 1.0f);
        probe_points = points();
        probe_request_t r;
        r.scene = internal.get();
        r.count = int(probe_points.size());
        r.length = length;
        r.probe_2d = probe_points.data();
        r.hit = &hit;
        r.ray = &ray;
        r.position = position;
        r.bsdf = bsdf;
        r.throughput = float4(0.5f, 1.0f, 2.0f, 0);
        r.sample = &sample_context();
        return r;
    }

    const i_bsdf* lambert_bsdf(float4 reflectance)
    {
        auto scattering = test_scattering_t::create(test_scattering_t::lambert, reflectance);
        return scattering->make_bsdf(ray, hit, sample);
    }

    surface_record_t hit;
    RTCRay ray{};
    std::vector<math::vec2f> probe_points;
};

TEST_F(probe_test, open_sky_is_unoccluded_and_a_ceiling_within_reach_occludes)
{
    // Off-centre, so that no probe runs along the square's diagonal edge.
    auto ceiling =
        place("Ceiling", square(50.0f), matrix_params(placement({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3.7f, 1.3f, 3})));
    make_scene();
    update();
    set_material(ceiling, opaque_material());
    struct reach_case {
        const char* name;
        float length;
        float fraction;
    } cases[] = {{"ceiling beyond reach", 2.5f, 1.0f}, {"ceiling within reach", 100.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(probe_unoccluded_fraction(request(float4(0.0f), c.length)), c.fraction) << c.name;
}

TEST_F(probe_test, half_covered_hemisphere_and_invisible_occluders)
{
    // A wall beside the point blocks the probes leaning towards +x.
    auto wall = place("Wall", square(50.0f), matrix_params(placement({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0})));
    auto hidden = place("Hidden", square(50.0f),
                        matrix_params(placement({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 2})), {{sp::_visible_, false}});
    make_scene();
    update();
    set_material(wall, opaque_material());
    set_material(hidden, opaque_material());
    const float f = probe_unoccluded_fraction(request(float4(0.0f), 100.0f));
    // The probes split by the sign of cos(2πa): the stratified azimuths put half on each side.
    EXPECT_FLOAT_EQ(f, 0.5f);
}

TEST_F(probe_test, clay_shading_adds_diffuse_albedo_times_unoccluded_fraction)
{
    auto floor = place("Far", square(1.0f), matrix_params(placement({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -50})));
    make_scene();
    update();
    set_material(floor, opaque_material());

    probe_request_t r = request(float4(0.0f), 10.0f);
    r.bsdf = lambert_bsdf(float4(0.6f, 0.4f, 0.2f, 0));
    float4 radiance(0.1f, 0.1f, 0.1f, 0);
    add_probe_occlusion(r, radiance);
    EXPECT_NEAR(radiance[0], 0.1f + 0.6f * 0.5f, 1e-5f);
    EXPECT_NEAR(radiance[1], 0.1f + 0.4f * 1.0f, 1e-5f);
    EXPECT_NEAR(radiance[2], 0.1f + 0.2f * 2.0f, 1e-5f);

    // Without a diffuse lobe nothing is added; nor with no probes.
    probe_request_t glassy = request(float4(0.0f), 10.0f);
    glassy.bsdf = test_scattering_t::create(test_scattering_t::pass)->make_bsdf(ray, hit, sample);
    float4 unchanged(0.1f, 0.1f, 0.1f, 0);
    add_probe_occlusion(glassy, unchanged);
    EXPECT_EQ(unchanged[0], 0.1f);
    probe_request_t none = request(float4(0.0f), 10.0f);
    none.bsdf = lambert_bsdf(float4(0.6f, 0.4f, 0.2f, 0));
    none.count = 0;
    add_probe_occlusion(none, unchanged);
    EXPECT_EQ(unchanged[0], 0.1f);
}

} // namespace
