// The environment light made from a panorama, its measured intensity, and the enclosure
// test that decides whether an imported model's scene gets the default sky.

#include "app/core/assets/environment_from_image.h"
#include "app/core/geometry/enclosure_fraction.h"

#include "app/core/asset_test_support.h"

#include "imaging/image_io.h"
#include "plexo/any_compare.h"
#include "render_api/params.h"

#include <boost/make_shared.hpp>

namespace {

namespace fs = boost::filesystem;
namespace p = scenix::params;
using scenix::math::vec3f;

using gray_tiled_t = gilext::tiled_image_of<gilext::gray32f_pixel_t>;

// A level whose luminances run evenly over [lo, hi] (lo == hi: constant), row by row.
boost::shared_ptr<gilext::any_tiled_image_t> level(int width, int height, float lo, float hi)
{
    // Luminance rises with the pixel's row-major index i, from lo at i = 0 to hi at i = n; for 256
    // x 128, n = 32767. A single pixel gives n = 0 and takes lo, which avoids a division by zero.
    gray_tiled_t image(width, height);
    const auto view = boost::gil::view(image);
    const double n = double(width) * height - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double i = double(y) * width + x;
            view(x, y) = gilext::gray32f_pixel_t(float(lo + (hi - lo) * (n > 0 ? i / n : 0.0)));
        }
    return boost::make_shared<gilext::any_tiled_image_t>(std::move(image));
}

// Half the pixels at a, half at b.
boost::shared_ptr<gilext::any_tiled_image_t> two_levels(int width, int height, float a, float b)
{
    gray_tiled_t image(width, height);
    const auto view = boost::gil::view(image);
    // A checkerboard: pixels where x + y is even get a, and the others get b.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            view(x, y) = gilext::gray32f_pixel_t((x + y) % 2 ? b : a);
    return boost::make_shared<gilext::any_tiled_image_t>(std::move(image));
}

TEST(environment_intensity, is_the_clamped_exposure_of_the_first_small_enough_level)
{
    // Levels are listed largest first. Half 0.5 and half 1 measures an exposure of 2, clamped to
    // the upper 1.2, and the 0..2 ramp is clamped to the lower 0.8. In the 4096 x 2048 case the
    // first level small enough is the 1024 x 512 ramp, so the later 0..2 level is not used. With
    // no usable level the result is 1.
    const struct {
        const char* what;
        gilext::tiled_levels_t levels;
        float lower, upper, expected;
    } cases[] = {
        {"ramp 0..1", {level(256, 128, 0, 1)}, 0.8f, 1.2f, 1.0526f},
        {"half 0.5, half 1", {two_levels(256, 128, 0.5f, 1.0f)}, 0.8f, 1.2f, 1.2f},
        {"ramp 0..2", {level(256, 128, 0, 2)}, 0.8f, 1.2f, 0.8f},
        {"ramp 0..1, bounds 1", {level(256, 128, 0, 1)}, 1.0f, 1.0f, 1.0f},
        {"dark, bounds 1", {level(256, 128, 0, 0.01f)}, 1.0f, 1.0f, 1.0f},
        {"bright, bounds 1", {level(256, 128, 0, 100)}, 1.0f, 1.0f, 1.0f},
        {"1024 x 1024 measured whole", {level(1024, 1024, 0, 1), level(512, 512, 0.5f, 0.5f)}, 0.8f, 1.2f, 1.0526f},
        {"4096 x 2048 measured at 1024 x 512",
         {level(4096, 2048, 0.5f, 0.5f), level(2048, 1024, 0.5f, 0.5f), level(1024, 512, 0, 1), level(512, 256, 0, 2)},
         0.8f,
         1.2f,
         1.0526f},
        {"no level small enough", {level(2048, 1024, 0, 2)}, 0.8f, 1.2f, 1.0f},
        {"no levels", {}, 0.8f, 1.2f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(app::environment_intensity(c.levels, c.lower, c.upper), c.expected, 0.002f) << c.what;
}

class EnvironmentFromImage : public ::testing::Test {
protected:
    // Returns the light's _image_ entry as a nested map; at throws if the entry is absent.
    plexo::any_map image_map(const scenix::path_node_ptr& light) { return boost::any_cast<plexo::any_map>(light->get_params()->get().at(p::_image_)); }
    // The texture's gain, after checking that it is the texture of `file` in white.
    float intensity(const scenix::path_node_ptr& light, const fs::path& file)
    {
        const auto held = image_map(light);
        const float gain = boost::any_cast<float>(held.at(p::_gain_));
        const auto expected = scenix::make_env_texture(file.string(), vec3f(1, 1, 1), gain);
        // Neither map orders before the other, so they compare equal: the same file, a white
        // colour and the held gain.
        EXPECT_FALSE(plexo::any_map_less(held, expected) || plexo::any_map_less(expected, held));
        return gain;
    }

    core_test::temp_folder_t t;
    plexo::iptr<scenix::i_scenix_t> graph = asset_test::make_graph();
    // A render scene over the graph, passed to every environment_from_image call.
    plexo::iptr<vorta::i_scene_t> scene = document_test::real_device()->create_scene(graph);
};

TEST_F(EnvironmentFromImage, MakesTheTwoPathNodesWithoutAddingThem)
{
    // The file does not exist, so this case also covers a panorama that cannot be read.
    const auto [transform, light] = app::environment_from_image(graph, scene, t / "missing.hdr", 0.8f, 1.2f);
    ASSERT_TRUE(transform && light);
    EXPECT_EQ(graph->get_path_nodes()->size(), 0u) << "nothing joins the graph";
    EXPECT_EQ(transform->get_path(), scenix::path_t{"Environment Transform"});
    EXPECT_TRUE(transform->is_light());
    EXPECT_EQ(light->get_path(), (scenix::path_t{"Environment Transform", "Environment"}));
    const auto params = light->get_params()->get();
    EXPECT_EQ(boost::any_cast<std::string>(params.at(p::_name_)), "Environment");
    EXPECT_EQ(boost::any_cast<plexo::ustring>(params.at(p::_type_)), p::_hdri_);
    EXPECT_EQ(intensity(light, t / "missing.hdr"), 1.0f) << "a file that does not read is not measured";

    // A second call builds new nodes rather than returning the first pair.
    const auto again = app::environment_from_image(graph, scene, t / "missing.hdr", 0.8f, 1.2f);
    EXPECT_NE(again.first, transform);
    EXPECT_NE(again.second, light);
}

TEST_F(EnvironmentFromImage, MeasuresAPanoramaFile)
{
    gilext::rgb32f_image_t image(256, 128);
    const auto view = boost::gil::view(image);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const float v = x < 128 ? 0.5f : 1.0f; // luminance 0.5 and 1: exposure 2
            view(x, y) = gilext::rgb32f_pixel_t(v, v, v);
        }
    gilext::any_image_t any(std::move(image));
    // Written to disk so that environment_from_image reads and measures a real file.
    gilext::write_view((t / "sky.hdr").string(), boost::gil::view(any), 0);

    const auto [transform, light] = app::environment_from_image(graph, scene, t / "sky.hdr", 0.8f, 1.2f);
    // The measured exposure of 2 is clamped to the upper bound 1.2.
    EXPECT_NEAR(intensity(light, t / "sky.hdr"), 1.2f, 1e-4f);
    const auto unit = app::environment_from_image(graph, scene, t / "sky.hdr", 1.0f, 1.0f);
    // Equal bounds of 1 force 1 whatever is measured.
    EXPECT_NEAR(intensity(unit.second, t / "sky.hdr"), 1.0f, 1e-4f);
}

// The default document with extra geometry, preprocessed.
class Enclosure : public ::testing::Test {
protected:
    // Starts from a new default document, which the first enclosure check expects to hold nothing
    // but the environment.
    void SetUp() override { c.manager.new_scene(); }

    void add_mesh(const char* name, std::vector<scenix::math::vec3fa> positions, std::vector<std::uint32_t> indices)
    {
        const auto& graph = c.manager.scene_graph;
        // A triangle mesh built from positions and index triples, with the other attributes left
        // empty.
        const auto mesh = scenix::create_mesh(graph->make_params({{p::_primitive_type_, p::_triangle_}}), std::move(positions), {},
                                              std::move(indices), {}, {}, {});
        // Geometry is rendered below a geometry group.
        const auto group = scenix::create_transform_path_node(graph, graph->get_root_path(), {{p::_name_, std::string(name)}}, {}, 1, 0, 0);
        auto path = group->get_path();
        path.emplace_back("inst");
        // The renderer is locked while the nodes join the graph and unlocked afterwards.
        c.manager.renderer->lock();
        graph->add_path_nodes({group, scenix::create_geometry_instance_path_node(graph, path, mesh, {}, {})});
        c.manager.renderer->unlock({}, false);
    }
    void add_box(float half)
    {
        std::vector<scenix::math::vec3fa> corners;
        for (int i = 0; i < 8; ++i)
            corners.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
        // Twelve triangles, two per face, closing the cube.
        add_mesh("box", corners, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
    }
    // The argument is fixed at 40 for every test, so results can be compared across calls.
    float fraction(const vec3f& point) { return app::enclosure_fraction(*c.manager.renderer, point, 40); }

    asset_test::controller_t c;
};

TEST_F(Enclosure, AnOpenSceneIsBelowThreeQuarters)
{
    EXPECT_EQ(fraction(vec3f(0, 0, 1)), 0.0f) << "nothing but the environment";
    // A 2000 x 2000 ground square at z = 0 lies below the point, so the result falls between a
    // quarter and three quarters.
    add_mesh("ground", {{-1000, -1000, 0}, {1000, -1000, 0}, {1000, 1000, 0}, {-1000, 1000, 0}}, {0, 1, 2, 0, 2, 3});
    const float above = fraction(vec3f(0, 0, 1));
    EXPECT_GT(above, 0.25f);
    EXPECT_LT(above, 0.75f);
    // A repeated call must give the identical value.
    EXPECT_EQ(fraction(vec3f(0, 0, 1)), above) << "the same directions every call";
}

TEST_F(Enclosure, InsideAClosedBoxEveryDirectionIsBlocked)
{
    add_box(5.0f);
    // A point inside the box, here (0.5, -1, 2), is enclosed in every direction.
    EXPECT_EQ(fraction(vec3f(0.5f, -1, 2)), 1.0f);
    // From (0, 0, 20), 15 units above the box's top at z = 5, the box blocks less than three
    // quarters.
    EXPECT_LT(fraction(vec3f(0, 0, 20)), 0.75f) << "outside the box";
}

} // namespace
