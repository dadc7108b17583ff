// Imported materials rendered by the render core: a texture set's maps on a plane, and an
// IES profile shaping the light a small square throws on a floor.

#include "app/core/materials/material_import.h"

#include "app/core/asset_test_support.h"
#include "app/core/core_test_support.h"
#include "app/core/document_test_support.h"

#include "imaging/image_io.h"
#include "plexo/any_map_io.h"
#include "render_api/i_renderer.h"
#include "render_api/i_scene.h"
#include "render_api/params.h"
#include "scenix/factory.h"
#include "scenix/matrix.h"
#include "scenix/params.h"

#include <boost/gil.hpp>
#include <boost/make_shared.hpp>

#include <cmath>
#include <fstream>
#include <mutex>

namespace {

namespace fs = boost::filesystem;
namespace gil = boost::gil;
namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec3f;

constexpr int side = 48;

using pixels_t = std::vector<vorta::render_buffer_t::pixel_t>;

plexo::any_map read_material_map(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    in.ignore(8);
    plexo::any_map map;
    plexo::read(in, map);
    return map;
}

void write_rgb(const fs::path& file, gilext::rgb8_pixel_t colour)
{
    fs::create_directories(file.parent_path());
    gilext::rgb8_image_t image(8, 8);
    gil::fill_pixels(gil::view(image), colour);
    gilext::write_image(file.string(), boost::make_shared<gilext::any_image_t>(std::move(image)), 100);
}

// A graph with a camera at `eye` looking at the origin (up +y), square field of `fov`.
struct scene_t {
    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();

    scene_t(const fs::path& base_folder, const vec3f& eye, float fov)
    {
        graph->init();
        graph->set_base_folder(std::filesystem::path(base_folder.string()));
        const auto view = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("View")}}, {}, 0, 1, 0);
        graph->add_path_nodes({view});
        graph->add_path_nodes(
            {scenix::create_camera_path_node(graph, view->get_path(), {{sp::_type_, sp::_perspective_}, {sp::_fov_, fov}}, {})});
        graph->set_current_camera_path(view->get_path());
        view->set_transform_params(graph->make_params(
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::lookat_matrix(eye, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f})}}));
    }

    void add_plane(const std::string& name, float size, const scenix::matrix_t& place, const plexo::any_map& material)
    {
        const auto holder = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, name}}, {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, place}}, 1, 0, 0);
        graph->add_path_nodes({holder});
        graph->add_path_nodes({scenix::create_plane_path_node(graph, holder->get_path(), {{sp::_width_, size}, {sp::_height_, size}},
                                                              material)});
    }

    pixels_t render(const plexo::ustring& renderer_type, int samples)
    {
        const auto& device = document_test::real_device();
        const auto scene = device->create_scene(graph);
        const auto renderer = device->create_renderer(
            {{sp::_type_, renderer_type}, {vp::_resolution_, scenix::math::vec2i(side, side)}, {vp::_quality_, samples}}, scene);
        pixels_t pixels;
        std::mutex mutex;
        renderer->add_pass_observer([&](const std::shared_ptr<vorta::render_buffer_t>& buffer,
                                        const std::shared_ptr<vorta::render_stats_t>& stats) {
            {
                std::lock_guard lock(stats->mutex);
                if (stats->samples_per_pixel < samples)
                    return true;
            }
            std::lock_guard lock(buffer->mutex);
            std::lock_guard own(mutex);
            pixels.assign(buffer->pixels.begin(), buffer->pixels.end());
            return false;
        });
        renderer->unlock({}, true);
        renderer->join();
        std::lock_guard own(mutex);
        EXPECT_EQ(pixels.size(), std::size_t(side * side));
        return pixels;
    }
};

const vorta::render_buffer_t::pixel_t& at(const pixels_t& pixels, int x, int y) { return pixels[std::size_t(y) * side + x]; }

class MaterialImportRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document_test::real_device());
        gilext::rgb32f_image_t sky(8, 4);
        gil::fill_pixels(gil::view(sky), gilext::rgb32f_pixel_t(0.5f, 0.5f, 0.5f));
        fs::create_directories(t / "res" / "images");
        gilext::write_image((t / "res" / "images" / "preview_env1.hdr").string(),
                            boost::make_shared<gilext::any_image_t>(std::move(sky)), 0);
        settings.device = document_test::real_device();
        settings.base_folders = {t / "res"};
        settings.thumbnail_size = {8, 8};
        settings.preview_passes = 1;
    }

    // The material of the set of `files` under source/woods, imported into dest/woods.
    plexo::any_map import_wood(const std::vector<std::pair<std::string, gilext::rgb8_pixel_t>>& files)
    {
        fs::remove_all(t / "src");
        fs::remove_all(t / "dst");
        std::vector<fs::path> paths;
        for (const auto& [name, colour] : files) {
            write_rgb(t / "src" / "woods" / name, colour);
            paths.push_back(t / "src" / "woods" / name);
        }
        asset_test::recording_dialog_t dialog;
        EXPECT_TRUE(app::import_texture_sets_job(settings, app::group_texture_sets(paths), t / "src", t / "dst", dialog).empty());
        return read_material_map(t / "dst" / "woods" / "wood.lxm");
    }

    core_test::temp_folder_t t;
    app::material_import_settings_t settings;
};

TEST_F(MaterialImportRender, a_texture_sets_maps_reach_the_render_scene)
{
    const auto flat = import_wood({{"wood_BaseColor.PNG", {200, 100, 50}}, {"wood_Roughness.png", {90, 90, 90}},
                                   {"wood_Normal.png", {128, 128, 255}}});
    scene_t lit(t / "dst" / "woods", {0.f, 0.f, 3.f}, 30.f);
    lit.add_plane("Plane", 4.f, scenix::translation_matrix({0.f, 0.f, 0.f}), flat);
    const auto albedo = lit.render(vp::_albedo_renderer_, 4);
    ASSERT_FALSE(albedo.empty());

    // The same plane with the texel's linear colour as a plain value: the albedo pass
    // (which also counts the specular layer) must show the same.
    boost::shared_ptr<gilext::any_image_t> texture;
    float gamma = 0;
    gilext::read_image((t / "dst" / "woods" / "wood-basecolor.jpg").string(), texture, &gamma);
    const auto texel = gil::const_view(boost::variant2::get<gilext::rgb8_image_t>(*texture))(4, 4);
    const vec3f linear(std::pow(gil::at_c<0>(texel) / 255.f, 2.2f), std::pow(gil::at_c<1>(texel) / 255.f, 2.2f),
                       std::pow(gil::at_c<2>(texel) / 255.f, 2.2f));
    auto plain = flat;
    for (const auto& side_key : {sp::_front_, sp::_back_})
        boost::any_cast<plexo::any_map&>(plain.at(side_key))[sp::_basecolor_] = linear;
    scene_t reference(t / "dst" / "woods", {0.f, 0.f, 3.f}, 30.f);
    reference.add_plane("Plane", 4.f, scenix::translation_matrix({0.f, 0.f, 0.f}), plain);
    const auto expected = reference.render(vp::_albedo_renderer_, 4);
    ASSERT_FALSE(expected.empty());
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(at(albedo, side / 2, side / 2)[c], at(expected, side / 2, side / 2)[c], 0.01f) << c;

    const auto flat_normals = lit.render(vp::_normal_renderer_, 4);

    // The same plane without any normal map shows the same normals as a flat texel; a
    // tilted texel moves them.
    scene_t bare(t / "dst" / "woods", {0.f, 0.f, 3.f}, 30.f);
    auto no_map = flat;
    for (const auto& side_key : {sp::_front_, sp::_back_})
        boost::any_cast<plexo::any_map&>(no_map.at(side_key)).erase(sp::_normal_);
    bare.add_plane("Plane", 4.f, scenix::translation_matrix({0.f, 0.f, 0.f}), no_map);
    const auto bare_normals = bare.render(vp::_normal_renderer_, 4);

    const auto tilted = import_wood({{"wood_BaseColor.PNG", {200, 100, 50}}, {"wood_Normal.png", {220, 128, 190}}});
    scene_t bent(t / "dst" / "woods", {0.f, 0.f, 3.f}, 30.f);
    bent.add_plane("Plane", 4.f, scenix::translation_matrix({0.f, 0.f, 0.f}), tilted);
    const auto bent_normals = bent.render(vp::_normal_renderer_, 4);

    double flat_gap = 0, bent_gap = 0;
    for (int c = 0; c < 3; ++c) {
        flat_gap = std::max(flat_gap, double(std::abs(at(flat_normals, side / 2, side / 2)[c] - at(bare_normals, side / 2, side / 2)[c])));
        bent_gap = std::max(bent_gap, double(std::abs(at(bent_normals, side / 2, side / 2)[c] - at(bare_normals, side / 2, side / 2)[c])));
    }
    EXPECT_LT(flat_gap, 0.03);
    EXPECT_GT(bent_gap, 0.1);
}

// An LM-63 profile: candela 1000 at 0°, 500 at 20°, 0 from 30° on.
const char* const lamp_profile = "IESNA:LM-63-2002\r\n[TEST] lamp\r\nTILT=NONE\r\n"
                                 "1 1000 1 5 1 1 2 0 0 0\r\n1 1 100\r\n"
                                 "0 20 30 90 180\r\n0\r\n1000 500 0 0 0\r\nEND\r\n";

TEST_F(MaterialImportRender, an_ies_profile_shapes_the_light_on_the_floor)
{
    core_test::write_text(t / "src" / "Lamp.ies", lamp_profile);
    asset_test::recording_dialog_t dialog;
    ASSERT_TRUE(app::import_material_files_job(settings, app::import_material_from_ies, {t / "src" / "Lamp.ies"}, t / "src", t / "dst",
                                               dialog)
                    .empty());
    const auto lamp = read_material_map(t / "dst" / "Lamp.lxm");
    auto uniform = lamp;
    for (const auto& side_key : {sp::_front_, sp::_back_})
        boost::any_cast<plexo::any_map&>(uniform.at(side_key))[sp::_emission_power_] = 2000.0f;

    // A small square 1 above the floor facing down; the camera just below it looks straight
    // down. The direct-light renderer shows the light as it arrives: the path tracer's
    // denoiser smooths the narrow bright spot under the lamp and would lower its peak.
    const float eye = 0.9f;
    const auto render = [&](const plexo::any_map& emitter, float fov) {
        scene_t scene(t / "dst", {0.f, 0.f, eye}, fov);
        scene.add_plane("Floor", 10.f, scenix::translation_matrix({0.f, 0.f, 0.f}), {{sp::_type_, sp::_principled_}});
        scene.add_plane("Lamp", 0.02f, scenix::srt_matrix({1.f, 1.f, 1.f}, {180.f, 0.f, 0.f}, {0.f, 0.f, 1.f}), emitter);
        return scene.render(vp::_dl_renderer_, 64);
    };

    // A field that reaches past 40° from the nadir. Mean ratio over a ring of floor points
    // at `degrees` from the nadir.
    const float wide = 100.f;
    const auto shaped = render(lamp, wide);
    const auto even = render(uniform, wide);
    ASSERT_FALSE(shaped.empty());
    ASSERT_FALSE(even.empty());
    const auto ratio_at = [&](float degrees) {
        const float r = std::tan(degrees * float(M_PI) / 180.f);
        const float pixels_per_unit = (side / 2.f) / (eye * std::tan(wide / 2.f * float(M_PI) / 180.f));
        double shaped_sum = 0, even_sum = 0;
        for (int k = 0; k < 16; ++k) {
            const float a = 2.f * float(M_PI) * k / 16.f;
            const int x = int(std::lround(side / 2.f - 0.5f + r * pixels_per_unit * std::cos(a)));
            const int y = int(std::lround(side / 2.f - 0.5f + r * pixels_per_unit * std::sin(a)));
            shaped_sum += at(shaped, x, y)[1];
            even_sum += at(even, x, y)[1];
        }
        return shaped_sum / even_sum;
    };
    // The profile's own values: 750 at 10° and 500 at 20° of 1000, nothing past 30°.
    EXPECT_NEAR(ratio_at(10.f), 0.75, 0.075);
    EXPECT_NEAR(ratio_at(20.f), 0.5, 0.05);
    EXPECT_LT(ratio_at(36.f), 0.02);

    // The nadir. In the wide field one pixel spans about 2.5°, over which the profile falls
    // by 6 %; a 10° field puts the middle 4 x 4 pixels within about 0.5° of the nadir. There the
    // profile, seen over the lamp's own ±0.6°, gives 0.99; the mean of the 16 pixels varies
    // by about 0.5 % from run to run.
    const float narrow = 10.f;
    const auto shaped_nadir = render(lamp, narrow);
    const auto even_nadir = render(uniform, narrow);
    ASSERT_FALSE(shaped_nadir.empty());
    ASSERT_FALSE(even_nadir.empty());
    double shaped_sum = 0, even_sum = 0;
    for (int y = side / 2 - 2; y < side / 2 + 2; ++y)
        for (int x = side / 2 - 2; x < side / 2 + 2; ++x) {
            shaped_sum += at(shaped_nadir, x, y)[1];
            even_sum += at(even_nadir, x, y)[1];
        }
    EXPECT_NEAR(shaped_sum / even_sum, 1.0, 0.03);
}

} // namespace
