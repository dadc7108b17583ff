// A closed box whose walls glow and reflect: radiance Le / (1 − ρ) everywhere, built from
// paths of every length (Russian roulette, next-event estimation and MIS weights over
// many bounces), and the clamping of contributions after the first scattering vertex.

#include "path_tracing_fixture.h"

#include <gtest/gtest.h>

#include <utility>

using namespace path_tracing_fixture;

namespace {

// A closed box whose inward-facing walls emit Le (emission power 1) and reflect
// diffusely with albedo ρ, seen by a camera inside it; `mean` renders it with the walls'
// albedo and the renderer parameters given and returns the mean of the current film.
class glowing_box_test : public render_test {
protected:
    static constexpr int box_size = 16;

    void SetUp() override
    {
        render_test::SetUp();
        const plexo::any_map glowing = principled({{sp::_emission_, plexo::any_map{{sp::_type_, sp::_hemi_}}},
                                                   {sp::_emission_power_, 1.0f},
                                                   {sp::_emission_color_, vec3f(1.0f, 1.0f, 1.0f)},
                                                   {sp::_mask_, 1.0f},
                                                   {sp::_mask_threshold_, 0.1f}});
        auto m = scene_fixture::cube(-1.0f, 1.0f);
        for (std::size_t i = 0; i < m.indices.size(); i += 3)
            std::swap(m.indices[i + 1], m.indices[i + 2]);
        add_camera({0, 0, 0}, {1, 0.3f, 0.2f}, 60.0f);
        room = add_group("Room");
        add_child(room, "Walls", scene_fixture::make_mesh(m), {}, glowing);
        prepare_scene(box_size, box_size);
        ASSERT_TRUE(internal->has_lights());
    }

    float4 mean(float rho, light_strategy_t strategy = light_strategy_t::mis, const plexo::any_map& params = {},
               bool guided = true)
    {
        // Lambertian walls that keep the cache's emission.
        const plexo::iptr<i_material_t> made = record_of(room)->object->get_materials().at(0);
        const plexo::iptr<i_surface_scattering_t> surface(new lambert_surface_t(rho));
        plexo::iptr<i_material_t> material;
        material_t::create(material, surface, surface, made->get_displacement(), made->get_medium(),
                           made->get_front_emission(), made->get_back_emission());
        set_material(room, material);

        plexo::any_map p = params;
        p[vorta::params::_quality_] = 256;
        const auto integrator = make_integrator(box_size, box_size, p);
        integrator->set_light_strategy(strategy);
        integrator->set_guided_sampling(guided);
        run_until(*integrator, 256.0f);
        float4 sum(0.0f);
        for (int y = 0; y < box_size; ++y)
            for (int x = 0; x < box_size; ++x)
                sum += film_mean(*integrator, x, y);
        return sum * (1.0f / float(box_size * box_size));
    }

    static void expect_ratio(const float4& a, const float4& b, float expected, float tolerance)
    {
        EXPECT_NEAR(a.x() / b.x(), expected, tolerance);
        EXPECT_NEAR(a.y() / b.y(), expected, tolerance);
        EXPECT_NEAR(a.z() / b.z(), expected, tolerance);
    }

    scenix::path_node_ptr room;
};

// Radiance is Le / (1 − ρ) everywhere: a sum over paths of every length, which checks
// Russian roulette, next-event estimation on the walls and the weights of emission found
// by the paths against each other.
TEST_F(glowing_box_test, radiance_is_emission_over_one_minus_albedo)
{
    const float4 emitted = mean(0.0f);
    ASSERT_GT(emitted.y(), 0.0f);
    for (const bool guided : {true, false}) {
        SCOPED_TRACE(guided ? "guided directions" : "BSDF directions");
        expect_ratio(mean(0.5f, light_strategy_t::mis, {}, guided), emitted, 2.0f, 0.03f);
    }
}

// Contributions of the camera's own hit and of the first scattering vertex are never
// clamped; every later one is. With light sampling alone and a negligible clamping value
// the image keeps Le + ρ·Le (emission seen directly, then the walls' light reflected once).
TEST_F(glowing_box_test, clamping_spares_the_first_scattering_vertex_only)
{
    const float4 emitted = mean(0.0f, light_strategy_t::light_only);
    ASSERT_GT(emitted.y(), 0.0f);
    // Light sampling alone is heavy-tailed in a closed box: a point near an edge sees the
    // adjacent wall with a 1/r² factor, and which tiles a worker's sample stream serves
    // changes from run to run. The tolerances allow for that while the faults this test is
    // for stay far outside them: the first vertex clamped (1.0), a second vertex unclamped
    // (1.75), no clamping at all (2.0).
    expect_ratio(mean(0.5f, light_strategy_t::light_only, {{vorta::params::_clamping_, 1e-7f}}), emitted, 1.5f,
                 0.05f);
    expect_ratio(mean(0.5f, light_strategy_t::light_only), emitted, 2.0f, 0.08f);
}

} // namespace
