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
#include <cstdio>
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

// An image mean (luminance weights) with its standard error, from the pixels' own sample
// variances: the tiles draw their sample values independently of each other, and the
// pixels of a tile independently too, so the errors of the pixel means add as variances.
struct estimate_t {
    double mean = 0;
    double error = 0;
};

class estimators_test : public render_test {
protected:
    // The mean radiance of the current film after `quality` samples per pixel with the given
    // strategy; unguided, so that only the estimator differs.
    estimate_t render_mean(int w, int h, int quality, light_strategy_t strategy)
    {
        const auto integrator = make_integrator(w, h, {{vorta::params::_quality_, quality}});
        integrator->set_light_strategy(strategy);
        integrator->set_guided_sampling(false);
        const int passes = run_until(*integrator, float(quality));
        if (passes < 4)
            run_passes(*integrator, 4 - passes);
        auto& films = integrator->get_films();
        const auto luminance = [](const float4& c) { return 0.2126 * c.x() + 0.7152 * c.y() + 0.0722 * c.z(); };
        double sum = 0, variance = 0;
        const int fw = films.width(), fh = films.height();
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const float4 s = films.radiance().at(x, y), q = films.radiance_squared().at(x, y);
                const double n = s.w(), m = luminance(s) / n;
                sum += m;
                // The luminance of the squared channels: never below the squared luminance
                // (the weights sum to 1), so the error is never understated.
                const double m2 = luminance(q) / n;
                if (n > 1)
                    variance += std::max(0.0, m2 - m * m) / (n - 1);
            }
        const double pixels = double(fw) * double(fh);
        return {sum / pixels, std::sqrt(variance) / pixels};
    }

    // Renders with the three strategies and expects each single strategy to agree with MIS
    // within 1 %, or, where the samples do not resolve 1 %, within four standard errors of
    // the difference (a render is deterministic, so the bound must hold for the noise of any
    // sample pattern, not just this one); returns the MIS estimate.
    estimate_t expect_agreement(int w, int h, int quality)
    {
        const estimate_t mis = render_mean(w, h, quality, light_strategy_t::mis);
        EXPECT_GT(mis.mean, 0.0);
        for (const light_strategy_t s : {light_strategy_t::light_only, light_strategy_t::bsdf_only}) {
            prepare_scene(w, h);
            after_prepare();
            const estimate_t m = render_mean(w, h, quality, s);
            expect_within(m, mis, name_of(s));
        }
        return mis;
    }

    static void expect_within(const estimate_t& m, const estimate_t& reference, const char* what)
    {
        const double noise = std::sqrt(m.error * m.error + reference.error * reference.error);
        const double bound = std::max(0.01 * reference.mean, 4.0 * noise);
        EXPECT_NEAR(m.mean, reference.mean, bound) << what;
        std::printf("%s: %.5f ± %.5f, reference %.5f ± %.5f: %+.2f %% (%+.2f standard errors, bound %.2f %%)\n", what,
                    m.mean, m.error, reference.mean, reference.error, 100.0 * (m.mean / reference.mean - 1.0),
                    (m.mean - reference.mean) / noise, 100.0 * bound / reference.mean);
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
    expect_within(expect_agreement(16, 16, 1024), {expected, 0.0}, "MIS against the analytic radiance");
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
    expect_agreement(24, 24, 512);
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
    // Light sampling alone is by far the noisiest estimator here (narrow lobes met by few
    // light samples): a standard error of about 2.3 % at this count, which its bound
    // follows; at eight times the samples it came out 0.25 % below MIS (0.9 % standard
    // error), so it converges to the same image.
    expect_agreement(24, 24, 1024);
}

} // namespace
