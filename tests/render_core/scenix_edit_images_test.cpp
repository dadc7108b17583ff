// Scene-graph edits as the renderer sees them: a camera placed by `_srt_` looks where the
// same turn written as a matrix (Rx·Ry·Rz) looks, a camera animated by scenes shows
// each scene's view at its time (also when only the renderer's time moves), and a local
// material on one place of an imported mesh changes that place's pixels only.

#include "quick_integrator_support.h"

#include "scenix/anim_channel.h"
#include "scenix/camera_scenes.h"
#include "scenix/import.h"
#include "scenix/transform_params.h"

#include "support/two_instance_gltf.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include <tbb/task_arena.h>
#include <vector>

using namespace quick_support;

namespace {

constexpr int width = 64, height = 48;

using pixels_t = std::vector<scenix::math::vec4f>;

pixels_t pixels(const plexo::iptr<i_integrator_t>& integrator)
{
    auto& buffer = *integrator->get_render_buffer();
    std::lock_guard lock(buffer.mutex);
    return pixels_t(buffer.pixels.begin(), buffer.pixels.end());
}

// The share of pixels whose colours differ by more than `tolerance` in some channel.
double share_differing(const pixels_t& a, const pixels_t& b, float tolerance)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[i][c] - b[i][c]) > tolerance) {
                ++n;
                break;
            }
    return double(n) / double(a.size());
}

::testing::AssertionResult same_pixels(const pixels_t& a, const pixels_t& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return ::testing::AssertionFailure() << "pixel " << i << " differs (" << a[i][0] << " against " << b[i][0] << ")";
    return ::testing::AssertionSuccess();
}

// A column-vector turn about axis 0, 1 or 2, in double.
using dmat3 = std::array<std::array<double, 3>, 3>;
dmat3 turn(int axis, double degrees)
{
    const double r = degrees * 3.14159265358979323846 / 180.0, c = std::cos(r), s = std::sin(r);
    dmat3 m{};
    m[axis][axis] = 1;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    m[u][u] = c;
    m[u][v] = -s;
    m[v][u] = s;
    m[v][v] = c;
    return m;
}

dmat3 mul(const dmat3& a, const dmat3& b)
{
    dmat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

scenix::matrix_t to_matrix(const dmat3& m)
{
    scenix::matrix_t out;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out.c[column][row] = float(m[row][column]);
    return out;
}

// The camera sits at the origin inside a box of six walls of different albedo, with a
// ball in one corner, so that every direction of view gives its own picture.
class turned_camera_test : public quick_scene_test {
protected:
    void SetUp() override
    {
        quick_scene_test::SetUp();
        const struct {
            const char* name;
            vec3f position, rotation;
            float albedo;
        } walls[] = {{"Back", vec3f(0, 0, -3), vec3f(0, 0, 0), 0.1f},   {"Front", vec3f(0, 0, 3), vec3f(0, 180, 0), 0.25f},
                     {"Left", vec3f(-3, 0, 0), vec3f(0, 90, 0), 0.4f},  {"Right", vec3f(3, 0, 0), vec3f(0, -90, 0), 0.55f},
                     {"Floor", vec3f(0, -3, 0), vec3f(-90, 0, 0), 0.7f}, {"Top", vec3f(0, 3, 0), vec3f(90, 0, 0), 0.85f}};
        for (const auto& w : walls)
            add_plane(add_placed_group(w.name, w.position, w.rotation), 6.0f, 6.0f, diffuse(w.albedo));
        add_sphere(add_placed_group("Ball", vec3f(1.5f, 1.2f, -1.5f)), 0.8f, diffuse(1.0f));
    }

    pixels_t render_with_camera(const plexo::any_map& placement)
    {
        auto holder = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("View")}}, placement, 0, 1, 0);
        graph->add_path_nodes({holder});
        graph->add_path_nodes({scenix::create_camera_path_node(graph, holder->get_path(), {{sp::_type_, sp::_perspective_}, {sp::_fov_, 60.0f}}, {})});
        graph->set_current_camera_path(holder->get_path());
        const auto integrator = make_quick(vp::_albedo_renderer_, width, height);
        run_passes(integrator, 1);
        auto result = pixels(integrator);
        graph->remove_path_nodes({holder});
        return result;
    }
};

TEST_F(turned_camera_test, SrtRendersTheBufferOfTheMatrixRxRyRz)
{
    const pixels_t by_srt = render_with_camera({{sp::_xform_type_, sp::_srt_}, {sp::_rotation_, vec3f(30, 45, 60)}});
    const pixels_t by_matrix = render_with_camera(
        {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, to_matrix(mul(mul(turn(0, 30), turn(1, 45)), turn(2, 60)))}});
    const pixels_t other_order = render_with_camera(
        {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, to_matrix(mul(mul(turn(2, 60), turn(1, 45)), turn(0, 30)))}});
    ASSERT_EQ(by_srt.size(), std::size_t(width * height));
    // The two float matrices differ in the last bits: a ray on an edge may fall either way.
    EXPECT_LE(share_differing(by_srt, by_matrix, 1e-4f), 0.01);
    EXPECT_GE(share_differing(by_srt, other_order, 1e-4f), 0.2) << "the picture depends on the order of the turns";
}

// A camera of three scenes (durations 2, 3, 1; transitions 1, 0.5, 1), each with its own
// view of the room and its own field of view, placed by an animation channel; and the
// same views as plain look-at cameras.
class camera_scenes_test : public turned_camera_test {
protected:
    void SetUp() override
    {
        turned_camera_test::SetUp();
        const scenix::camera_view_t views[] = {{vec3f(0, 0, 0), vec3f(0, 0, -1), vec3f(0, 1, 0)},
                                               {vec3f(0.5f, -1, 0.5f), vec3f(2, 1, -2), vec3f(0, 1, 0)},
                                               {vec3f(-1, 0.5f, 1), vec3f(-2, -1, 2), vec3f(0.3f, 1, 0)}};
        const float fovs[] = {30.f, 60.f, 90.f};
        lens = {{sp::_type_, sp::_perspective_},
                {sp::_scenes_, std::vector<plexo::any_map>{{{sp::_scene_dt_, 2.f}, {sp::_transition_dt_, 1.f}},
                                                           {{sp::_scene_dt_, 3.f}, {sp::_transition_dt_, 0.5f}},
                                                           {{sp::_scene_dt_, 1.f}, {sp::_transition_dt_, 1.f}}}}};
        placement = {{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, views[0].eye}, {sp::_target_, views[0].target}, {sp::_up_, views[0].up}};
        for (int k = 0; k < 3; ++k) {
            plexo::any_map l = lens, p = placement;
            scenix::update_scene(lens, lens, sp::_fov_, k, fovs[k], l);
            scenix::update_scene(lens, placement, sp::_channel_, k, views[k].eye, views[k].target, views[k].up, p);
            p[sp::_xform_type_] = sp::_anim_channel_;
            lens = l;
            placement = p;
            twins.push_back({views[k], fovs[k]});
        }
    }

    // The picture of a camera over a render scene kept between calls, updated to the
    // shutter instant `time` as the renderer does at an unlock. One worker thread makes
    // the sampling the same from render to render.
    pixels_t render_at(float time)
    {
        if (!scene)
            make_scene();
        update(time, time);
        const auto integrator = make_integrator(
            device, {{graph_params::_type_, vp::_albedo_renderer_}, {vp::_resolution_, vorta::math::vec<int, 2>{width, height}}}, internal);
        const auto progress = [](float, const std::string&) {};
        auto camera = internal->get_camera();
        EXPECT_TRUE(camera);
        if (!camera)
            return {};
        camera->update(progress, internal, {width, height}, time, time);
        integrator->update(progress, internal, camera, {width, height}, time, time);
        tbb::task_arena(1).execute([&] { run_passes(integrator, 1); });
        return pixels(integrator);
    }

    scenix::path_node_ptr place(const plexo::any_map& transform, const plexo::any_map& camera)
    {
        auto holder = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Animated")}}, transform, 0, 1, 0);
        graph->add_path_nodes({holder});
        graph->add_path_nodes({scenix::create_camera_path_node(graph, holder->get_path(), camera, {})});
        graph->set_current_camera_path(holder->get_path());
        return holder;
    }

    pixels_t render_twin(const scenix::camera_view_t& view, float fov)
    {
        const auto holder = place({{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, view.eye}, {sp::_target_, view.target}, {sp::_up_, view.up}},
                                  {{sp::_type_, sp::_perspective_}, {sp::_fov_, fov}});
        auto result = render_at(0);
        graph->remove_path_nodes({holder});
        return result;
    }

    struct twin_t {
        scenix::camera_view_t view;
        float fov;
    };
    plexo::any_map lens, placement;
    std::vector<twin_t> twins;
};

TEST_F(camera_scenes_test, EachSceneLooksAsItsLookAtTwinAndTheRendererTimeAloneMovesTheCamera)
{
    std::vector<pixels_t> expected;
    for (const auto& t : twins)
        expected.push_back(render_twin(t.view, t.fov));
    ASSERT_EQ(expected[0].size(), std::size_t(width * height));
    ASSERT_GE(share_differing(expected[0], expected[1], 1e-4f), 0.2) << "the scenes show different pictures";

    place(placement, lens);
    EXPECT_TRUE(same_pixels(render_at(0.f), expected[0]));
    // No graph edit from here on: only the renderer's time moves.
    EXPECT_TRUE(same_pixels(render_at(scenix::camera_scene_time(lens, 1)), expected[1]));
    EXPECT_TRUE(same_pixels(render_at(scenix::camera_scene_end_time(lens, 2)), expected[2]));
    EXPECT_TRUE(same_pixels(render_at(1.f), expected[0]));
}

TEST_F(camera_scenes_test, HalfwayThroughATransitionTheViewIsHalfwayToo)
{
    const auto animated = place(placement, lens);
    const pixels_t halfway = render_at(2.5f);
    graph->remove_path_nodes({animated});
    const auto& a = twins[0].view;
    const auto& b = twins[1].view;
    const scenix::camera_view_t mid{a.eye * 0.5f + b.eye * 0.5f, a.target * 0.5f + b.target * 0.5f, a.up * 0.5f + b.up * 0.5f};
    EXPECT_TRUE(same_pixels(render_twin(mid, 45.f), halfway));
    EXPECT_GE(share_differing(halfway, render_twin(a, 30.f), 1e-4f), 0.2);
}

class imported_pair_test : public quick_scene_test {
protected:
    void SetUp() override
    {
        quick_scene_test::SetUp();
        folder = std::filesystem::temp_directory_path() / ("scenix_pair_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "pair.gltf") << test_support::two_instance_gltf();
        std::uint64_t count = 0;
        // Turned back from the scene's Z-up into the file's own Y-up axes, which the camera
        // below looks along.
        const plexo::any_map turn_back{{sp::_type_, sp::_rotation_}, {sp::_rotation_, vec3f(-90, 0, 0)}};
        const auto asset = scenix::load_model(folder / "pair.gltf", {}, count, {turn_back});
        ASSERT_TRUE(asset);
        const scenix::path_t top = {plexo::ustring("Model")};
        scenix::path_node_set_t nodes{graph->make_path_node(top, plexo::iptr<scenix::i_node_t>::query(asset, scenix::iid_node))};
        scenix::make_path_nodes(graph, top, asset, nodes);
        graph->add_path_nodes(nodes);
        for (const auto& n : nodes)
            if (plexo::iptr<scenix::i_geometry_instance_t>::query(n->get_node(), scenix::iid_geometry_instance))
                (scenix::to_string(n->get_path()).find("Left") != std::string::npos ? left : right) = n;
        ASSERT_TRUE(left && right);
        add_camera(vec3f(0, 0.5f, 0), vec3f(0, 0.5f, -4), 50.0f);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    pixels_t render()
    {
        const auto integrator = make_quick(vp::_albedo_renderer_, width, height);
        run_passes(integrator, 1);
        return pixels(integrator);
    }

    std::filesystem::path folder;
    scenix::path_node_ptr left, right;
};

// Two renders of one unchanged scene differ by sampling noise (the render core's sampler
// slots follow its threads), so pixels are compared within `noise` of each other.
constexpr float noise = 0.05f;

bool close(const scenix::math::vec4f& a, const scenix::math::vec4f& b)
{
    return std::abs(a[0] - b[0]) <= noise && std::abs(a[1] - b[1]) <= noise && std::abs(a[2] - b[2]) <= noise;
}

TEST_F(imported_pair_test, ALocalBaseColourChangesOnlyItsPixelsAndEmptyingItRestoresTheBuffer)
{
    ASSERT_TRUE(left->get_local_material()->get().empty());
    ASSERT_TRUE(right->get_local_material()->get().empty());
    const pixels_t before = render();

    left->set_local_material(graph->make_params({{sp::_front_, plexo::any_map{{sp::_basecolor_, vec3f(1.0f, 0.0f, 0.0f)}}}}));
    const pixels_t red = render();
    std::size_t turned_red = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (close(before[i], red[i]))
            continue;
        // What changed is a white pixel of the left square, now red.
        ++turned_red;
        EXPECT_NEAR(red[i][0], before[i][0], noise) << "pixel " << i;
        EXPECT_NEAR(red[i][1], 0.0f, noise) << "pixel " << i;
        EXPECT_GT(before[i][1], 0.5f) << "pixel " << i;
    }
    EXPECT_GT(turned_red, std::size_t(width * height / 40)) << "the left square is in view";
    // The right square fills the right half of the picture: nothing there changed.
    for (int y = 0; y < height; ++y)
        for (int x = width / 2 + 4; x < width; ++x)
            EXPECT_TRUE(close(red[std::size_t(y * width + x)], before[std::size_t(y * width + x)])) << x << ", " << y;

    left->set_local_material(graph->make_params({}));
    const pixels_t restored = render();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(close(restored[i], before[i])) << "pixel " << i;
}

} // namespace
