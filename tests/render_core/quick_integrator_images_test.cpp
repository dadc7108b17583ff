// Renders a red sphere on a grey floor in the albedo, normal, direct-light and depth modes
// and writes the pictures as PNG files into the build folder (quick_preview/), so that a
// person can look at them; checks what the pictures must show.

#include "quick_integrator_support.h"

#include "imaging/image_io.h"
#include "imaging/pixel_types.h"

#include <boost/gil.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

using namespace quick_support;

namespace {

constexpr int width = 320, height = 240;

// Writes the render buffer as an 8-bit picture: colour times the buffer's scale, display
// gamma 2.2, black where nothing was covered.
void write_png(const plexo::iptr<i_integrator_t>& integrator, const std::string& name, float range = 1.0f)
{
    const auto folder = std::filesystem::path(LUMIVEX_BIN_DIR).parent_path() / "quick_preview";
    std::filesystem::create_directories(folder);
    auto& buffer = *integrator->get_render_buffer();
    std::lock_guard lock(buffer.mutex);
    gilext::rgb8_image_t picture(buffer.width, buffer.height);
    auto view = boost::gil::view(picture);
    const auto encode = [&](float v, int c) {
        const float x = std::clamp(v * buffer.scale[c] / range, 0.0f, 1.0f);
        return std::uint8_t(std::lround(255.0f * std::pow(x, 1.0f / 2.2f)));
    };
    for (int y = 0; y < buffer.height; ++y)
        for (int x = 0; x < buffer.width; ++x) {
            const auto& p = buffer.pixels[std::size_t(y) * std::size_t(buffer.width) + std::size_t(x)];
            view(x, y) = gilext::rgb8_pixel_t(encode(p[0], 0), encode(p[1], 1), encode(p[2], 2));
        }
    gilext::write_view((folder / name).string(), gilext::any_image_view_t(view), 90);
}

class quick_images_test : public quick_scene_test {
protected:
    void SetUp() override
    {
        quick_scene_test::SetUp();
        add_camera(vec3f(0, 1.5f, 6), vec3f(0, 0.8f, 0), 40.0f);
        // The floor is the plane y = 0 (turned from z = 0), the sphere rests on it.
        add_plane(add_placed_group("Floor", vec3f(0, 0, 0), vec3f(-90, 0, 0)), 12.0f, 12.0f, diffuse(0.5f));
        const plexo::any_map red{
            {sp::_type_, sp::_principled_},
            {sp::_front_, plexo::any_map{{sp::_basecolor_, scenix::math::vec4f(0.8f, 0.1f, 0.1f, 1.0f)},
                                         {sp::_specular_, 0.0f},
                                         {sp::_roughness_, 1.0f}}}};
        add_sphere(add_placed_group("Ball", vec3f(0, 1, 0)), 1.0f, red);
        add_point_light(vec3f(3, 5, 4), 200.0f);
    }

    // An image position on the sphere and one on the floor in front of it.
    static constexpr int sphere_x = width / 2, sphere_y = 100;
    static constexpr int floor_x = 40, floor_y = 220;
};

TEST_F(quick_images_test, albedo_picture)
{
    auto integrator = make_quick(vp::_albedo_renderer_, width, height);
    run_passes(integrator, 4);
    write_png(integrator, "albedo.png");
    const auto ball = pixel(integrator, sphere_x, sphere_y);
    EXPECT_NEAR(ball[0], 0.8f, 0.02f);
    EXPECT_NEAR(ball[1], 0.1f, 0.02f);
    const auto floor = pixel(integrator, floor_x, floor_y);
    EXPECT_NEAR(floor[0], 0.5f, 0.02f);
    EXPECT_NEAR(floor[1], 0.5f, 0.02f);
    EXPECT_EQ(pixel(integrator, 0, 0)[3], 0.0f) << "the sky above the floor";
}

TEST_F(quick_images_test, normal_picture)
{
    auto integrator = make_quick(vp::_normal_renderer_, width, height);
    run_passes(integrator, 4);
    write_png(integrator, "normal.png");
    // Without normal maps every surface shows its own normal: (0.5, 0.5, 1).
    for (const auto& [x, y] : {std::pair{sphere_x, sphere_y}, {floor_x, floor_y}}) {
        const auto p = pixel(integrator, x, y);
        EXPECT_NEAR(p[0], 0.5f, 1e-3f);
        EXPECT_NEAR(p[1], 0.5f, 1e-3f);
        EXPECT_NEAR(p[2], 1.0f, 1e-3f);
    }
}

TEST_F(quick_images_test, direct_light_and_depth_pictures)
{
    auto dl = make_quick(vp::_dl_renderer_, width, height);
    run_passes(dl, 8);
    write_png(dl, "direct_light.png", 2.0f);
    const auto lit = pixel(dl, floor_x, floor_y);
    EXPECT_GT(lit[0], 0.05f);

    auto depth = make_quick(vp::_depth_renderer_, width, height);
    run_passes(depth, 3);
    write_png(depth, "depth.png", 0.01f);
    // The ball's nearest point: the camera is sqrt(0.5² + 6²) ≈ 6.0208 from its centre,
    // the surface one radius nearer. The ball fills rows 60 to 130 of the middle column.
    float nearest = 1e30f;
    for (int y = 60; y <= 130; ++y)
        nearest = std::min(nearest, pixel(depth, sphere_x, y)[0]);
    EXPECT_NEAR(nearest * 1000.0f, 5.0208f, 0.02f);
}

} // namespace

// An edit and its undo restart the render: the second start must draw the same samples as
// the first, so the picture after the undo is the one from before, bit for bit.
TEST_F(quick_images_test, a_restart_renders_the_first_start_again)
{
    for (const plexo::ustring& type : {vp::_albedo_renderer_, vp::_dl_renderer_}) {
        SCOPED_TRACE(type.c_str());
        auto integrator = make_quick(type, width, height);
        const auto pixels = [&] {
            auto& buffer = *integrator->get_render_buffer();
            std::lock_guard lock(buffer.mutex);
            return std::vector<std::array<float, 4>>(reinterpret_cast<const std::array<float, 4>*>(buffer.pixels.data()),
                                                     reinterpret_cast<const std::array<float, 4>*>(buffer.pixels.data()) +
                                                         buffer.pixels.size());
        };
        run_passes(integrator, 5);
        const auto first = pixels();
        run_passes(integrator, 7);
        ASSERT_NE(pixels(), first) << "later passes refine the picture";
        integrator->restart();
        run_passes(integrator, 5);
        EXPECT_EQ(pixels(), first);
    }
}
