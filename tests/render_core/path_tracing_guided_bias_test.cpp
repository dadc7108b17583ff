// Guided directions must not bias the image: with the d-tree's directions in the mix, the
// floor under an emitting sphere and the inside of a glowing box keep their analytic
// radiance at several image sizes and sample counts (so at one sample per pixel in the
// reduced-resolution iterations and at several in the full-resolution ones).

#include "path_tracing_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace path_tracing_fixture;

namespace {

class guided_bias_test : public render_test {
protected:
    // The mean of the current film (the last iteration's paths), before denoising.
    static float4 image_mean(pg_integrator_t& integrator, int size)
    {
        float4 sum(0.0f);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                sum += film_mean(integrator, x, y);
        return sum * (1.0f / float(size * size));
    }

    float4 render(int size, int quality, bool guided, light_strategy_t strategy)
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

    static void expect_near(const float4& m, float expected, float tolerance)
    {
        EXPECT_NEAR(m.x(), expected, tolerance * expected);
        EXPECT_NEAR(m.y(), expected, tolerance * expected);
        EXPECT_NEAR(m.z(), expected, tolerance * expected);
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
        const float4 reference = render(size, 512, false, light_strategy_t::light_only);
        ASSERT_GT(reference.y(), 0.0f);
        for (const int quality : {64, 512}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", quality " + std::to_string(quality));
            expect_near(render(size, quality, true, light_strategy_t::bsdf_only), reference.y(), 0.03f);
            expect_near(render(size, quality, true, light_strategy_t::mis), reference.y(), 0.03f);
        }
    }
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
        const float4 emitted = render(c.size, 64, false, light_strategy_t::mis);
        ASSERT_GT(emitted.y(), 0.0f);
        walls(0.5f);
        expect_near(render(c.size, c.quality, true, light_strategy_t::mis), 2.0f * emitted.y(), 0.03f);
    }
}

} // namespace
