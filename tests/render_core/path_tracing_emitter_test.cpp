// Light from an emitting sphere onto a Lambertian floor: the floor's radiance under a
// sphere of radiance L and radius r whose centre lies at distance d straight above is
// ρ·L·(r/d)², whichever estimator finds the light — next-event estimation alone, BSDF
// sampling alone, or both weighed by multiple importance sampling.

#include "path_tracing_fixture.h"

#include <gtest/gtest.h>

using namespace path_tracing_fixture;

namespace {

constexpr int size = 24;
constexpr float albedo = 0.5f;
constexpr float radius = 1.0f;
constexpr float height = 2.0f;

class emitter_test : public render_test {
protected:
    // A black emitting sphere above the origin, the floor at z = 0, and a narrow camera
    // that sees only the floor around the origin.
    void build()
    {
        add_camera({4, 0, 1}, {0, 0, 0}, 1.0f, {0, 0, 1});
        floor = add_plane("Floor", {0, 0, 0}, 40.0f);
        add_sphere("Lamp", {0, 0, height}, radius,
                   principled({{sp::_basecolor_, 0.0f},
                               {sp::_specular_, 0.0f},
                               {sp::_emission_, plexo::any_map{{sp::_type_, sp::_hemi_}}},
                               {sp::_emission_power_, 5.0f},
                               {sp::_emission_color_, vec3f(1.0f, 1.0f, 1.0f)},
                               {sp::_mask_, 1.0f},
                               {sp::_mask_threshold_, 0.1f}}));
        prepare_scene(size, size);
        set_material(floor, lambert_material(albedo));
    }

    // The sphere's radiance towards the origin, as a ray from there finds it.
    float lamp_radiance() const
    {
        RTCRayHit ray{};
        ray.ray.org_x = 0, ray.ray.org_y = 0, ray.ray.org_z = 1e-3f;
        ray.ray.dir_z = 1;
        ray.ray.tfar = std::numeric_limits<float>::infinity();
        ray.ray.mask = ~0u;
        ray.hit.geomID = ray.hit.primID = ray.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        RTCIntersectArguments args;
        rtcInitIntersectArguments(&args);
        surface_record_t hit;
        internal->intersect_record(args, ray, hit);
        EXPECT_NEAR(ray.ray.tfar, height - radius - 1e-3f, 1e-3f);
        sys::sample_pool pool;
        scene_emission_pdf_t q;
        q.position = float4(0, 0, 0, 1);
        q.normal = float4(0, 0, 1, 0);
        q.has_normal = true;
        q.hit = &hit;
        q.direction = float4(0, 0, 1, 0);
        q.pool = &pool;
        internal->emission_pdf(q);
        EXPECT_TRUE(q.valid);
        return q.radiance.y();
    }

    // The mean of the current film (the last iteration's paths, at the full depth limit),
    // before denoising.
    static float4 image_mean(pg_integrator_t& integrator)
    {
        float4 sum(0.0f);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                sum += film_mean(integrator, x, y);
        return sum * (1.0f / float(size * size));
    }

    scenix::path_node_ptr floor;
};

TEST_F(emitter_test, floor_radiance_is_albedo_times_lamp_radiance_times_solid_angle_ratio)
{
    build();
    const float L = lamp_radiance();
    ASSERT_GT(L, 0.0f);
    const float expected = albedo * L * (radius / height) * (radius / height);

    const struct {
        light_strategy_t strategy;
        const char* name;
    } strategies[] = {{light_strategy_t::light_only, "light sampling"},
                      {light_strategy_t::bsdf_only, "BSDF sampling"},
                      {light_strategy_t::mis, "MIS"}};
    for (const bool guided : {true, false})
    for (const auto& s : strategies) {
        SCOPED_TRACE(s.name);
        SCOPED_TRACE(guided ? "guided directions" : "BSDF directions");
        const auto integrator = make_integrator(size, size, {{vorta::params::_quality_, 512}});
        integrator->set_light_strategy(s.strategy);
        integrator->set_guided_sampling(guided);
        run_until(*integrator, 512.0f);
        const float4 m = image_mean(*integrator);
        EXPECT_NEAR(m.x(), expected, 0.02f * expected);
        EXPECT_NEAR(m.y(), expected, 0.02f * expected);
        EXPECT_NEAR(m.z(), expected, 0.02f * expected);
        // The floor is seen from the camera directly: full coverage.
        EXPECT_EQ(published(*integrator, size / 2, size / 2).w(), 1.0f);
    }
}

} // namespace
