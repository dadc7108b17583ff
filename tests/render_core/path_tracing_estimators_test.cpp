// The three estimators of the path tracer must agree: light sampling only, BSDF sampling
// only and their combination by multiple importance sampling each give the same image in
// expectation. A constant sky cannot show a fault here (every direction carries the same
// radiance, so a lookup at the wrong place or the wrong blur still finds it); these scenes
// are lit by environments with structure: a small bright disc on a dim sky, a smooth
// gradient, and a white sky seen through rough glass, where light samples must reach the
// sky from the inside of the glass.
//
// The cameras look from afar through narrow fields, so that a pixel spans about a tenth of a
// degree as in a full-size image: the footprints of the environment lookups after a bounce
// (which follow the camera's pixel spread) are then those of real renders.

#include "path_tracing_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace path_tracing_fixture;

namespace {

constexpr float pi = 3.14159265358979f;

// The disc sky: radiance 16 inside a cap of angular radius 14° whose centre lies 45° from
// the zenith (towards -x), 0.5 elsewhere; both values are exact in the picture's
// shared-exponent pixels. The cap stays clear of the poles, where the picture's rows crowd.
constexpr int sky_width = 512, sky_height = 256;
constexpr float disc_radiance = 16.0f, sky_radiance = 0.5f;
constexpr float disc_angle = 14.0f * pi / 180.0f, disc_zenith_angle = 45.0f * pi / 180.0f;

bool in_disc(float theta, float phi)
{
    const float c = std::cos(theta) * std::cos(disc_zenith_angle) +
                    std::sin(theta) * std::sin(disc_zenith_angle) * std::cos(phi - pi);
    return c > std::cos(disc_angle);
}

const char* name_of(light_strategy_t s)
{
    switch (s) {
    case light_strategy_t::light_only: return "light sampling only";
    case light_strategy_t::bsdf_only: return "BSDF sampling only";
    default: return "MIS";
    }
}

class estimators_test : public render_test {
protected:
    // The mean radiance (luminance weights) of the current film after `quality` samples per
    // pixel with the given strategy; unguided, so that only the estimator differs.
    float render_mean(int w, int h, int quality, light_strategy_t strategy)
    {
        const auto integrator = make_integrator(w, h, {{vorta::params::_quality_, quality}});
        integrator->set_light_strategy(strategy);
        integrator->set_guided_sampling(false);
        const int passes = run_until(*integrator, float(quality));
        if (passes < 4)
            run_passes(*integrator, 4 - passes);
        double sum = 0;
        const int fw = integrator->get_films().width(), fh = integrator->get_films().height();
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const float4 m = film_mean(*integrator, x, y);
                sum += 0.2126 * m.x() + 0.7152 * m.y() + 0.0722 * m.z();
            }
        return float(sum / (double(fw) * double(fh)));
    }

    // Renders with the three strategies and expects each single strategy to agree with MIS
    // within its tolerance (light sampling only, BSDF sampling only); returns the MIS mean.
    // The image means of these sample counts scatter by about 1.5 % from run to run (the
    // tiles' order among the workers changes the samples), so the bounds leave room for that
    // and still catch the faults they are about (30 % and 40 %).
    float expect_agreement(int w, int h, int quality, float light_tolerance, float bsdf_tolerance)
    {
        const float mis = render_mean(w, h, quality, light_strategy_t::mis);
        EXPECT_GT(mis, 0.0f);
        for (const light_strategy_t s : {light_strategy_t::light_only, light_strategy_t::bsdf_only}) {
            prepare_scene(w, h);
            after_prepare();
            const float m = render_mean(w, h, quality, s);
            const float tolerance = s == light_strategy_t::light_only ? light_tolerance : bsdf_tolerance;
            EXPECT_NEAR(m / mis, 1.0f, tolerance) << name_of(s) << ": " << m << ", MIS: " << mis;
        }
        return mis;
    }

    // Lambertian surfaces of albedo 0.5 replace the principled ones after each scene update.
    virtual void after_prepare()
    {
        for (const auto& g : diffuse)
            set_material(g, lambert_material(albedo));
    }

    void add_disc_sky()
    {
        add_environment_picture(sky_width, sky_height, [](float theta, float phi) {
            const float l = in_disc(theta, phi) ? disc_radiance : sky_radiance;
            return vec3f(l, l, l);
        });
    }

    static constexpr float albedo = 0.5f;
    std::vector<scenix::path_node_ptr> diffuse;
};

// A diffuse floor alone under the disc sky: its radiance is
// ρ · (L_sky + (L_disc − L_sky) · sin²α · cos θc) for a cap of angular radius α whose centre
// lies θc from the normal, whichever estimator finds it.
TEST_F(estimators_test, floor_under_a_disc_sky_has_the_analytic_radiance)
{
    add_disc_sky();
    add_camera({0, 0, 2}, {0, 0, 0}, 2.0f, {0, 1, 0});
    diffuse.push_back(add_plane("Floor", {0, 0, 0}, 40.0f));
    prepare_scene(16, 16);
    after_prepare();
    const float s2 = std::sin(disc_angle) * std::sin(disc_angle);
    const float expected = albedo * (sky_radiance + (disc_radiance - sky_radiance) * s2 * std::cos(disc_zenith_angle));
    const float mis = expect_agreement(16, 16, 1024, 0.02f, 0.02f);
    EXPECT_NEAR(mis / expected, 1.0f, 0.01f) << "MIS " << mis << ", analytic " << expected;
}

// A diffuse sphere on a diffuse floor: shadows, interreflection, and paths of every length,
// under the disc sky (true) and under a smooth gradient (false).
class sphere_and_floor_test : public estimators_test, public ::testing::WithParamInterface<bool> {};

TEST_P(sphere_and_floor_test, estimators_agree)
{
    if (GetParam())
        add_disc_sky();
    else
        add_environment_picture(sky_width / 4, sky_height / 4, [](float theta, float phi) {
            // Bright towards the zenith and towards +x, dim at the nadir.
            const float up = 0.5f + 0.5f * std::cos(theta);
            const float side = 1.0f + 0.5f * std::sin(theta) * std::cos(phi);
            return vec3f(2.0f * up * side, 1.5f * up * side, 1.0f * up);
        });
    add_camera({80, 0, 48}, {0, 0, 0.7f}, 3.0f, {0, 0, 1});
    diffuse.push_back(add_plane("Floor", {0, 0, 0}, 40.0f));
    diffuse.push_back(add_sphere("Ball", {0, 0, 1}, 1.0f));
    prepare_scene(24, 24);
    after_prepare();
    expect_agreement(24, 24, 512, 0.03f, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(skies, sphere_and_floor_test, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "disc" : "gradient"); });

// Rough glass (index 1.5, roughness 0.3) under a white sky: light samples taken inside the
// sphere leave through its surface.
TEST_F(estimators_test, rough_glass_sphere_agrees_under_a_white_sky)
{
    add_constant_environment(1.0f);
    add_camera({0, 0, 60}, {0, 0, 0}, 2.5f);
    const plexo::any_map medium{{sp::_type_, sp::_principled_medium_}, {sp::_ior_, 1.5f}};
    add_sphere("Glass", {0, 0, 0}, 1.0f,
               principled({{sp::_basecolor_, 1.0f}, {sp::_opacity_, 0.0f}, {sp::_roughness_, 0.3f},
                           {sp::_metallic_, 0.0f}},
                          {{sp::_medium_, medium}}));
    prepare_scene(24, 24);
    // Light sampling alone scatters most here (narrow lobes met by few light samples): its
    // means came out 3 % below to 5 % above MIS over runs.
    expect_agreement(24, 24, 1024, 0.07f, 0.03f);
}

} // namespace
