// Furnace tests of the path tracer: under a constant white environment a closed surface
// that loses no energy vanishes (every pixel renders 1), and a Lambertian surface of
// albedo ρ renders ρ wherever it sees only the sky.

#include "path_tracing_fixture.h"

#include <gtest/gtest.h>

using namespace path_tracing_fixture;

namespace {

constexpr int size = 16;
constexpr int samples = 256;

class furnace_test : public render_test {
protected:
    // The published image (or the current film) after at least `samples` samples per
    // pixel: its mean over the pixels well inside the sphere's outline (or over every
    // pixel) is `expected` within 1 %, and no single pixel strays further than its noise
    // allows.
    void expect_image(float expected, bool sphere_only, bool published_image = true, float pixel_tolerance = 0.03f)
    {
        const auto integrator = make_integrator(size, size, {{vorta::params::_quality_, samples}});
        run_until(*integrator, float(samples));
        float4 sum(0.0f);
        int count = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
                if (sphere_only && dx * dx + dy * dy > 0.25f * size * size / 4.0f)
                    continue;
                const float4 m = published_image ? published(*integrator, x, y) : film_mean(*integrator, x, y);
                EXPECT_NEAR(m.y(), expected, pixel_tolerance * expected) << "pixel " << x << ", " << y;
                sum += m;
                ++count;
            }
        ASSERT_GT(count, 40);
        // Coverage: the sky seen directly covers nothing, a surface that scatters (glass
        // included) fully; a transparent surface covers as much as its content scatters.
        EXPECT_EQ(published(*integrator, 0, 0).w(), 0.0f);
        EXPECT_EQ(published(*integrator, size - 1, size - 1).w(), 0.0f);
        if (published_image)
            EXPECT_EQ(published(*integrator, size / 2, size / 2).w(), 1.0f);
        else
            EXPECT_GT(published(*integrator, size / 2, size / 2).w(), 0.1f);
        const float4 mean = sum * (1.0f / float(count));
        EXPECT_NEAR(mean.x(), expected, 0.01f * expected);
        EXPECT_NEAR(mean.y(), expected, 0.01f * expected);
        EXPECT_NEAR(mean.z(), expected, 0.01f * expected);
    }

    // A unit sphere filling about half the image width.
    void sphere_scene(const plexo::any_map& material)
    {
        add_constant_environment();
        add_camera({0, 0, 4}, {0, 0, 0}, 30.0f);
        sphere = add_sphere("Ball", {0, 0, 0}, 1.0f, material);
    }

    scenix::path_node_ptr sphere;
};

TEST_F(furnace_test, lambertian_sphere_of_albedo_one_and_one_half_under_white_sky)
{
    for (const float albedo : {1.0f, 0.5f}) {
        SCOPED_TRACE(albedo);
        SetUp();
        sphere_scene(principled({}));
        prepare_scene(size, size);
        set_material(sphere, lambert_material(albedo));
        expect_image(albedo, true);
        TearDown();
    }
}

TEST_F(furnace_test, closed_smooth_glass_sphere_vanishes_under_white_sky)
{
    sphere_scene(glass(1.5f));
    prepare_scene(size, size);
    expect_image(1.0f, false);
}

TEST_F(furnace_test, sphere_of_scattering_medium_behind_an_index_matched_surface_vanishes_under_white_sky)
{
    const plexo::any_map fog{{sp::_type_, sp::_uniform_medium_},
                             {sp::_precedence_, 2},
                             {sp::_ior_, 1.0f},
                             {sp::_sigma_a_, vec3f(0.0f, 0.0f, 0.0f)},
                             {sp::_sigma_s_, vec3f(0.25f, 0.5f, 1.0f)},
                             {sp::_hg_coefficient_, 0.3f}};
    sphere_scene(principled({{sp::_opacity_, 0.0f}, {sp::_roughness_, 0.0f}, {sp::_specular_, 0.0f}},
                            {{sp::_medium_, fog}}));
    prepare_scene(size, size);
    // The current film (full depth limit, no denoiser: the transparent sphere gives the
    // denoiser no edge to keep), whose pixels are noisier.
    expect_image(1.0f, false, false, 0.1f);
}

} // namespace
