// What each quick mode shows: normals, depths, direct light from a point light, ambient
// occlusion, albedo seen in a mirror, and the studio mode's diffuse surfaces.

#include "quick_integrator_support.h"

#include "imaging/image_io.h"
#include "imaging/pixel_types.h"

#include <boost/gil.hpp>

#include <unistd.h>

#include <cfloat>
#include <filesystem>
#include <cmath>
#include <numbers>

using namespace quick_support;

namespace {

class quick_shading_test : public quick_scene_test {
protected:
    // The mean of the render buffer over the square of half-size `r` around (x, y).
    static std::array<float, 4> mean_around(const plexo::iptr<i_integrator_t>& integrator, int x, int y, int r)
    {
        std::array<float, 4> sum{};
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i, ++n) {
                const auto p = pixel(integrator, i, j);
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c];
            }
        for (float& s : sum)
            s /= float(n);
        return sum;
    }
};

TEST_F(quick_shading_test, normal_mode_shows_a_surface_facing_the_camera_as_half_half_one_whatever_the_gain)
{
    add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 30.0f);
    add_plane(add_placed_group("Wall", vec3f(0, 0, -10)), 100.0f, 100.0f, diffuse(0.8f));
    auto integrator = make_quick(vp::_normal_renderer_, 48, 32, {{graph_params::_gain_, 4.0f}});
    run_passes(integrator, 3);
    for (const auto& [x, y] : {std::pair{0, 0}, {24, 16}, {47, 31}, {5, 27}}) {
        const auto p = pixel(integrator, x, y);
        EXPECT_NEAR(p[0], 0.5f, 1e-4f) << x << ", " << y;
        EXPECT_NEAR(p[1], 0.5f, 1e-4f) << x << ", " << y;
        EXPECT_NEAR(p[2], 1.0f, 1e-4f) << x << ", " << y;
        EXPECT_NEAR(p[3], 1.0f, 1e-5f) << x << ", " << y;
    }
    auto& buffer = *integrator->get_render_buffer();
    std::lock_guard lock(buffer.mutex);
    EXPECT_EQ(buffer.scale[0], 1.0f) << "gain does not apply to normals";
}

TEST_F(quick_shading_test, normal_mode_encodes_a_tilted_surface_in_its_own_frame)
{
    // A surface turned away from the camera still has its normal along its own ns.
    add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 20.0f);
    add_plane(add_placed_group("Wall", vec3f(0, 0, -10), vec3f(30, 20, 0)), 100.0f, 100.0f, diffuse(0.8f));
    auto integrator = make_quick(vp::_normal_renderer_, 16, 16);
    run_passes(integrator, 3);
    const auto p = pixel(integrator, 8, 8);
    EXPECT_NEAR(p[0], 0.5f, 1e-4f);
    EXPECT_NEAR(p[1], 0.5f, 1e-4f);
    EXPECT_NEAR(p[2], 1.0f, 1e-4f);
}

TEST_F(quick_shading_test, depth_mode_reads_thousands_of_units_and_the_largest_float_for_the_sky)
{
    add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 40.0f);
    add_plane(add_placed_group("Wall", vec3f(0, 0, -2000)), 100.0f, 100.0f, diffuse(0.5f));
    auto integrator = make_quick(vp::_depth_renderer_, 33, 33);
    run_passes(integrator, 3);
    const auto centre = pixel(integrator, 16, 16);
    EXPECT_NEAR(centre[0], 2.0f, 1e-3f);
    EXPECT_NEAR(centre[2], 2.0f, 1e-3f);
    EXPECT_NEAR(centre[3], 1.0f, 1e-5f);
    const auto sky = pixel(integrator, 0, 0);
    EXPECT_FLOAT_EQ(sky[0], FLT_MAX);
    EXPECT_EQ(sky[3], 0.0f) << "the sky covers nothing";
}

TEST_F(quick_shading_test, depth_mode_stops_at_a_mirror)
{
    add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 10.0f);
    add_plane(add_placed_group("Mirror", vec3f(0, 0, -500), vec3f(0, 45, 0)), 50.0f, 50.0f, mirror());
    add_plane(add_placed_group("Wall", vec3f(1000, 0, -500), vec3f(0, -90, 0)), 5000.0f, 5000.0f, diffuse(0.5f));
    auto integrator = make_quick(vp::_depth_renderer_, 17, 17);
    run_passes(integrator, 3);
    // 500 units to the mirror (the wall behind it would read 1.5); the tilt spreads a
    // pixel's samples over about ±5 units.
    EXPECT_NEAR(pixel(integrator, 8, 8)[0], 0.5f, 0.01f);
}

TEST_F(quick_shading_test, direct_light_of_a_point_light_on_a_diffuse_surface)
{
    // Light at distance d = 10 from the looked-at point, cos θ = 0.8.
    constexpr float rho = 0.5f, intensity = 100.0f, d = 10.0f, cos_theta = 0.8f;
    add_camera(vec3f(0, 0, 10), vec3f(0, 0, 0), 1.0f);
    add_plane(add_placed_group("Floor", vec3f(0, 0, 0)), 100.0f, 100.0f, diffuse(rho));
    add_point_light(vec3f(6, 0, 8), intensity);
    auto integrator = make_quick(vp::_dl_renderer_, 17, 17);
    run_passes(integrator, 6);
    const float expected = rho * intensity * cos_theta / (std::numbers::pi_v<float> * d * d);
    const auto p = mean_around(integrator, 8, 8, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], expected, 0.01f * expected) << "channel " << c;
    EXPECT_NEAR(p[3], 1.0f, 1e-5f);
}

TEST_F(quick_shading_test, direct_light_of_a_uniform_environment_counts_once)
{
    // A white sky of radiance 1 all round: a lone diffuse wall of albedo 0.5 reflects about
    // 0.5 of it (the principled diffuse lobe adds a few per cent towards grazing light).
    // Light samples and the emission found by the bounce share the work through their
    // weights, so neither half may be lost or counted twice.
    const auto folder = std::filesystem::temp_directory_path() / ("lumivex_quick_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    gilext::rgb8_image_t sky(8, 4, gilext::rgb8_pixel_t(255, 255, 255), 0);
    gilext::write_view((folder / "sky.png").string(), gilext::any_image_view_t(boost::gil::view(sky)), 90);
    graph->set_base_folder(folder);
    auto holder = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Sky")}}, {}, 0, 0, 1);
    graph->add_path_nodes({holder});
    const plexo::any_map picture{{sp::_type_, sp::_env_texture_}, {sp::_file_path_, plexo::ustring("sky.png")}};
    graph->add_path_nodes({scenix::create_light_path_node(graph, holder->get_path(),
                                                          {{sp::_type_, sp::_hdri_}, {sp::_image_, picture}})});
    add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 30.0f);
    add_plane(add_placed_group("Wall", vec3f(0, 0, -10)), 1000.0f, 1000.0f, diffuse(0.5f));
    auto integrator = make_quick(vp::_dl_renderer_, 32, 32);
    run_passes(integrator, 16);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(internal->has_lights());
    ASSERT_EQ(quick(integrator).light_samples().size(), 256u);
    for (const auto& s : quick(integrator).light_samples())
        ASSERT_GT(s.density, 0.0f);
    const auto p = mean_around(integrator, 16, 16, 12);
    EXPECT_GT(p[0], 0.48f);
    EXPECT_LT(p[0], 0.56f);
}

TEST_F(quick_shading_test, direct_light_is_blocked_by_an_opaque_occluder)
{
    add_camera(vec3f(0, 0, 10), vec3f(0, 0, 0), 1.0f);
    add_plane(add_placed_group("Floor", vec3f(0, 0, 0)), 100.0f, 100.0f, diffuse(0.5f));
    add_plane(add_placed_group("Shade", vec3f(3, 0, 4)), 2.0f, 2.0f, diffuse(0.5f));
    add_point_light(vec3f(6, 0, 8), 100.0f);
    auto integrator = make_quick(vp::_dl_renderer_, 17, 17);
    run_passes(integrator, 3);
    const auto p = pixel(integrator, 8, 8);
    // Only light bounced off the shade's underside could arrive; it faces away from the lamp.
    EXPECT_LT(p[0], 1e-3f);
}

TEST_F(quick_shading_test, ambient_occlusion_without_lights_shows_the_diffuse_albedo_of_a_lone_surface)
{
    add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 60.0f);
    add_plane(add_placed_group("Wall", vec3f(0, 0, -10)), 20.0f, 20.0f, diffuse(0.5f));
    auto integrator = make_quick(vp::_dl_renderer_, 32, 32);
    run_passes(integrator, 3);
    ASSERT_FALSE(internal->has_lights());
    for (const auto& [x, y] : {std::pair{0, 0}, {16, 16}, {31, 20}})
        EXPECT_NEAR(pixel(integrator, x, y)[0], 0.5f, 1e-4f) << x << ", " << y;
}

TEST_F(quick_shading_test, ambient_occlusion_darkens_a_corner)
{
    add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 60.0f);
    add_plane(add_placed_group("Wall", vec3f(0, 0, -10)), 20.0f, 20.0f, diffuse(0.5f));
    // A floor along the wall's lower edge, facing up.
    add_plane(add_placed_group("Floor", vec3f(0, -4, -5), vec3f(-90, 0, 0)), 20.0f, 10.0f, diffuse(0.5f));
    auto integrator = make_quick(vp::_dl_renderer_, 64, 64);
    run_passes(integrator, 12);
    // High on the wall no occlusion ray reaches the floor (0.2 × the scene diagonal is 6);
    // the bounce may still find the floor's own occlusion-weighted albedo.
    const auto top = mean_around(integrator, 32, 8, 2);
    EXPECT_GE(top[0], 0.5f - 1e-4f);
    const auto corner = mean_around(integrator, 32, 50, 1);
    EXPECT_LT(corner[0], 0.9f * top[0]) << "the floor occludes part of the hemisphere";
    EXPECT_GT(corner[0], 0.1f);
}

TEST_F(quick_shading_test, albedo_mode_sees_a_wall_in_a_mirror)
{
    add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 10.0f);
    add_plane(add_placed_group("Mirror", vec3f(0, 0, -5), vec3f(0, 45, 0)), 2.0f, 2.0f, mirror());
    add_plane(add_placed_group("Wall", vec3f(10, 0, -5), vec3f(0, -90, 0)), 100.0f, 100.0f, diffuse(0.25f));
    auto integrator = make_quick(vp::_albedo_renderer_, 17, 17);
    run_passes(integrator, 3);
    const auto p = pixel(integrator, 8, 8);
    EXPECT_NEAR(p[0], 0.25f, 0.005f) << "the mirror adds nothing of its own";
    EXPECT_NEAR(p[3], 1.0f, 1e-5f);
}

TEST_F(quick_shading_test, studio_mode_stops_at_a_diffuse_surface)
{
    add_camera(vec3f(0, 0, 0), vec3f(0, 0, -1), 30.0f);
    add_plane(add_placed_group("Wall", vec3f(0, 0, -10)), 100.0f, 100.0f, diffuse(0.8f));
    auto integrator = make_quick(vp::_studio_renderer_, 16, 16);
    run_passes(integrator, 3);
    const auto p = pixel(integrator, 8, 8);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_NEAR(p[3], 1.0f, 1e-5f);
}

} // namespace
