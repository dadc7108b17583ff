// The fog object rendered by the path tracer: a camera in a constant white environment
// sees less light through denser fog, and the fog follows the camera wherever it is.

#include "app/core/render/fog_object.h"

#include "app/core/document_test_support.h"

#include "imaging/image_io.h"
#include "render_api/i_renderer.h"
#include "render_api/i_scene.h"
#include "render_api/params.h"
#include "scenix/factory.h"
#include "scenix/matrix.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <boost/gil/image.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec3f;

// A small picture at a low sample count keeps each render short; render() waits for exactly this
// count.
constexpr int width = 64, height = 48;
constexpr int samples = 16;

struct picture_t {
    float spp = 0;
    std::vector<vorta::render_buffer_t::pixel_t> pixels;

    // Uses the Rec. 709 luminance weights. An empty picture gives 0 instead of a division by zero.
    double mean_luminance() const
    {
        double sum = 0;
        for (const auto& p : pixels)
            sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        return pixels.empty() ? 0.0 : sum / double(pixels.size());
    }
    // Equal only with the same sample count and bitwise-identical pixels compared by memcmp, so a
    // fog of density 0 that changed one bit of one pixel fails.
    bool operator==(const picture_t& other) const
    {
        return spp == other.spp && pixels.size() == other.pixels.size() &&
               std::memcmp(pixels.data(), other.pixels.data(), pixels.size() * sizeof(pixels[0])) == 0;
    }
};

class FogRender : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document_test::real_device());
        // The process id keeps concurrent test processes apart; TearDown deletes the folder.
        folder = std::filesystem::temp_directory_path() / ("lumivex_fog_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // An all-white 8 × 4 image becomes the environment map, giving a constant white sky in
        // every direction.
        gilext::rgb8_image_t white(8, 4);
        auto v = boost::gil::view(white);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                v(x, y) = gilext::rgb8_pixel_t(255, 255, 255);
        gilext::write_view((folder / "white.png").string(), gilext::any_image_view_t(v), 90);

        graph = scenix::create_scenix();
        graph->init();
        // The base folder is set before the light is made, and the light names its image by the
        // relative path "white.png".
        graph->set_base_folder(folder);
        const auto sky = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Sky")}}, {}, 0, 0, 1);
        graph->add_path_nodes({sky});
        graph->add_path_nodes({scenix::create_light_path_node(
            graph, sky->get_path(),
            {{sp::_type_, sp::_hdri_},
             {sp::_image_, plexo::any_map{{sp::_type_, sp::_env_texture_},
                                          {sp::_file_path_, plexo::ustring("white.png")},
                                          {sp::_gain_, 1.0f}}}})});
        view = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("View")}}, {}, 0, 1, 0);
        graph->add_path_nodes({view});
        graph->add_path_nodes({scenix::create_camera_path_node(
            graph, view->get_path(), {{sp::_type_, sp::_perspective_}, {sp::_fov_, 40.0f}}, {})});
        // The camera hangs under the View transform, so look_from moves it by rewriting only that
        // transform.
        graph->set_current_camera_path(view->get_path());
        look_from({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Builds a look-at matrix with +z as up and installs it as the view transform's explicit
    // matrix.
    void look_from(const vec3f& eye, const vec3f& target)
    {
        view->set_transform_params(graph->make_params(
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::lookat_matrix(eye, target, {0.f, 0.f, 1.f})}}));
    }

    // The fog of these parameters in place of the one in the graph.
    void set_fog(const plexo::any_map& scene)
    {
        // Removing the present fog first keeps repeated calls from stacking fogs. For density 0
        // the build returns nothing, and the graph stays fog-free.
        graph->remove_path_nodes(app::find_fog_nodes(graph));
        const auto nodes = app::build_fog_nodes(graph, scene);
        if (!nodes.empty())
            graph->add_path_nodes(nodes);
    }

    // A fresh render scene and path tracer over the graph; the first pass that reaches
    // the sample count.
    picture_t render()
    {
        const auto& device = document_test::real_device();
        // A new scene and renderer on each call, so each render sees the graph's current fog and
        // camera.
        const auto scene = device->create_scene(graph);
        const auto renderer = device->create_renderer(
            {{sp::_type_, vp::_gi_renderer_}, {vp::_resolution_, scenix::math::vec2i(width, height)}, {vp::_quality_, samples}},
            scene);
        picture_t picture;
        std::mutex mutex;
        // Called on the render thread after each pass; returning true asks for another. The stats
        // lock is released before the buffer lock is taken, so the two are never held together.
        renderer->add_pass_observer([&](const std::shared_ptr<vorta::render_buffer_t>& buffer,
                                        const std::shared_ptr<vorta::render_stats_t>& stats) {
            float spp = 0;
            {
                std::lock_guard lock(stats->mutex);
                spp = stats->samples_per_pixel;
            }
            if (spp < samples)
                return true;
            std::lock_guard lock(buffer->mutex);
            std::lock_guard own(mutex);
            picture.spp = spp;
            picture.pixels.assign(buffer->pixels.begin(), buffer->pixels.end());
            return false; // ends the render thread
        });
        // unlock starts the passes and join blocks until the observer has returned false. The
        // picture is then read under the same mutex because the render thread wrote it.
        renderer->unlock({}, true);
        renderer->join();
        std::lock_guard own(mutex);
        // 64 × 48 = 3072 pixels are expected.
        EXPECT_EQ(picture.pixels.size(), std::size_t(width * height));
        return picture;
    }

    std::filesystem::path folder;
    plexo::iptr<scenix::i_scenix_t> graph;
    scenix::path_node_ptr view;
};

TEST_F(FogRender, DenserFogLetsLessLightThroughAndDensityZeroIsNoFog)
{
    // The fog-free reference, rendered before any fog exists.
    const picture_t clear = render();
    ASSERT_GT(clear.mean_luminance(), 0.5);
    std::vector<double> means;
    // Density 0 builds no nodes, so its picture must equal the reference bit for bit, which also
    // needs two renders of one scene to come out identical.
    for (float density : {0.0f, 0.001f, 0.01f, 0.1f}) {
        set_fog({{sp::_fog_density_, density}, {sp::_fog_end_, 1000.0f}});
        const picture_t picture = render();
        if (density == 0.0f) {
            EXPECT_TRUE(picture == clear) << "density 0 must render exactly the fog-free picture";
        }
        means.push_back(picture.mean_luminance());
    }
    // The means must fall strictly, so every step up in density has to dim the average.
    for (std::size_t i = 1; i < means.size(); ++i)
        EXPECT_LT(means[i], means[i - 1]) << "density step " << i;
}

TEST_F(FogRender, TheFogSurroundsTheCameraFarFromTheOrigin)
{
    // Looking away from the origin: only fog around the camera itself can dim the view.
    look_from({5000.f, 0.f, 0.f}, {10000.f, 0.f, 0.f});
    // The camera is 5000 units from the origin, beyond the fog end of 1000, so a fog left at the
    // origin could not reach it. The view dims only if the fog follows the camera.
    const picture_t clear = render();
    set_fog({{sp::_fog_density_, 0.1f}, {sp::_fog_end_, 1000.0f}});
    const picture_t foggy = render();
    // The foggy mean must be at least 10% below the clear one, not merely lower.
    EXPECT_LT(foggy.mean_luminance(), clear.mean_luminance() * 0.9);
}

} // namespace
