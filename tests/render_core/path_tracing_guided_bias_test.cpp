// Guided directions must not bias the image: with the d-tree's directions in the mix, the
// floor under an emitting sphere and the inside of a glowing box keep their analytic
// radiance at several image sizes and sample counts (so at one sample per pixel in the
// reduced-resolution iterations and at several in the full-resolution ones).

#include "path_tracing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

using namespace path_tracing_fixture;

namespace {

// An image mean with its standard error, both in luminance weights' green channel terms
// (the scenes are grey: r, g and b agree).
struct estimate_t {
    float4 mean;
    float error = 0;  // standard error of mean.y()
};

class guided_bias_test : public render_test {
protected:
    // The mean of the current film (the last iteration's paths), before denoising, with its
    // standard error from the pixels' own sample variances: every tile draws its sample
    // values through a permutation of its own, so the pixels' errors add as variances.
    static estimate_t image_mean(pg_integrator_t& integrator, int size)
    {
        auto& films = integrator.get_films();
        float4 sum(0.0f);
        double variance = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float4 s = films.radiance().at(x, y), q = films.radiance_squared().at(x, y);
                const float n = s.w();
                const float4 m = s * (1.0f / n);
                sum += m;
                if (n > 1.0f)
                    variance += std::max(0.0, double(q.y()) / n - double(m.y()) * m.y()) / (n - 1.0f);
            }
        const double pixels = double(size) * size;
        return {sum * (1.0f / float(pixels)), float(std::sqrt(variance) / pixels)};
    }

    estimate_t render(int size, int quality, bool guided, light_strategy_t strategy)
    {
        const auto integrator = make_integrator(size, size, {{vorta::params::_quality_, quality}});
        integrator->set_light_strategy(strategy);
        integrator->set_guided_sampling(guided);
        // At least four passes: the fourth is the first without a reduced depth limit.
        const int passes = run_until(*integrator, float(quality));
        if (passes < 4)
            run_passes(*integrator, 4 - passes);
        return image_mean(*integrator, size);
    }

    // m agrees with the expected value within `tolerance` (relative) or, where the samples
    // are too few for that, within four standard errors of the difference: an unbiased
    // estimate strays beyond that once in about 16000 renders, a bias of the tolerance's size
    // is caught wherever the samples resolve it.
    static void expect_near(const estimate_t& m, float expected, float expected_error, float tolerance)
    {
        const float noise = 4.0f * std::sqrt(m.error * m.error + expected_error * expected_error);
        const float bound = std::max(tolerance * expected, noise);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.mean[c], expected, bound)
                << "channel " << c << ": off by " << (m.mean[c] - expected) / std::max(noise / 4.0f, 1e-12f)
                << " standard errors";
    }
};

// A Lambertian floor of albedo ρ under an emitting sphere of radiance L, radius r, whose
// centre lies at height d: the floor's radiance is ρ·L·(r/d)². BSDF sampling alone makes
// every light contribution depend on the guided directions.
TEST_F(guided_bias_test, floor_under_an_emitter_keeps_its_radiance)
{
    constexpr float albedo = 0.5f, radius = 1.0f, height = 2.0f;
    const int sizes[] = {8, 16, 24};
    add_camera({4, 0, 1}, {0, 0, 0}, 1.0f, {0, 0, 1});
    auto floor = add_plane("Floor", {0, 0, 0}, 40.0f);
    add_sphere("Lamp", {0, 0, height}, radius,
               principled({{sp::_basecolor_, 0.0f},
                           {sp::_specular_, 0.0f},
                           {sp::_emission_, plexo::any_map{{sp::_type_, sp::_hemi_}}},
                           {sp::_emission_power_, 5.0f},
                           {sp::_emission_color_, vec3f(1.0f, 1.0f, 1.0f)},
                           {sp::_mask_, 1.0f},
                           {sp::_mask_threshold_, 0.1f}}));
    for (const int size : sizes) {
        prepare_scene(size, size);
        set_material(floor, lambert_material(albedo));
        // The unguided image is the reference for the lamp's radiance at this size.
        const estimate_t reference = render(size, 512, false, light_strategy_t::light_only);
        ASSERT_GT(reference.mean.y(), 0.0f);
        for (const int quality : {64, 512}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", quality " + std::to_string(quality));
            for (const light_strategy_t strategy : {light_strategy_t::bsdf_only, light_strategy_t::mis})
                expect_near(render(size, quality, true, strategy), reference.mean.y(), reference.error, 0.03f);
        }
    }
}

// A rough base under a smooth clear coat (a delta lobe beside the rough ones) in a white
// furnace, seen filling the view: guided directions must be weighed by the density with which
// the BSDF half of the mixture, which chooses among all the lobes, draws them. A density over
// the rough lobes alone made the guided image 0.6 % darker.
TEST_F(guided_bias_test, clear_coated_ball_keeps_its_unguided_radiance)
{
    add_constant_environment(1.0f);
    add_camera({0, 0, 4}, {0, 0, 0}, 20.0f);
    add_sphere("Ball", {0, 0, 0}, 1.0f,
               principled({{sp::_basecolor_, 0.8f},
                           {sp::_roughness_, 0.5f},
                           {sp::_metallic_, 0.0f},
                           {sp::_clearcoat_, 1.0f},
                           {sp::_clearcoat_roughness_, 0.0f}}));
    prepare_scene(32, 32);
    const estimate_t plain = render(32, 512, false, light_strategy_t::mis);
    const estimate_t guided = render(32, 512, true, light_strategy_t::mis);
    ASSERT_GT(plain.mean.y(), 0.5f);
    expect_near(guided, plain.mean.y(), plain.error, 0.003f);
}

// A closed glowing box of albedo ρ: radiance Le / (1 − ρ) everywhere, from paths of every
// length, each bounce of which may take a guided direction.
TEST_F(guided_bias_test, glowing_box_keeps_emission_over_one_minus_albedo)
{
    const plexo::any_map glowing = principled({{sp::_emission_, plexo::any_map{{sp::_type_, sp::_hemi_}}},
                                               {sp::_emission_power_, 1.0f},
                                               {sp::_emission_color_, vec3f(1.0f, 1.0f, 1.0f)},
                                               {sp::_mask_, 1.0f},
                                               {sp::_mask_threshold_, 0.1f}});
    auto m = scene_fixture::cube(-1.0f, 1.0f);
    for (std::size_t i = 0; i < m.indices.size(); i += 3)
        std::swap(m.indices[i + 1], m.indices[i + 2]);
    add_camera({0, 0, 0}, {1, 0.3f, 0.2f}, 60.0f);
    auto room = add_group("Room");
    add_child(room, "Walls", scene_fixture::make_mesh(m), {}, glowing);
    // The first passes limit the path depth (2, 4, 8, then 16) and their samples stay in the
    // iteration's film, so the box is judged only once the film is made of full-depth paths.
    const struct {
        int size, quality;
    } cases[] = {{8, 256}, {16, 64}, {16, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", quality " + std::to_string(c.quality));
        prepare_scene(c.size, c.size);
        const plexo::iptr<i_material_t> made = record_of(room)->object->get_materials().at(0);
        auto walls = [&](float rho) {
            const plexo::iptr<i_surface_scattering_t> surface(new lambert_surface_t(rho));
            plexo::iptr<i_material_t> material;
            material_t::create(material, surface, surface, made->get_displacement(), made->get_medium(),
                               made->get_front_emission(), made->get_back_emission());
            set_material(room, material);
        };
        walls(0.0f);
        const estimate_t emitted = render(c.size, 64, false, light_strategy_t::mis);
        ASSERT_GT(emitted.mean.y(), 0.0f);
        walls(0.5f);
        expect_near(render(c.size, c.quality, true, light_strategy_t::mis), 2.0f * emitted.mean.y(),
                    2.0f * emitted.error, 0.03f);
    }
}

} // namespace
