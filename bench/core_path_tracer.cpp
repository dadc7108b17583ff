// The path-traced renderer on a fixed scene: a torus of 204 800 triangles cut into three
// bands of different materials (diffuse, glossy metal, clear glass) on a floor, under a
// sky-gradient environment, seen by a 128 × 96 camera. Each iteration renders a new
// "gi renderer" pass by pass until 32 samples per pixel are reached, single-threaded and
// on every core. Counters: samples per pixel per second ("spp/s") and camera paths per
// second ("paths/s").

#include "camera/i_camera.h"
#include "device/device.h"
#include "ids.h"
#include "integrators/pg_integrator.h"
#include "scene/i_scene.h"

#include "imaging/image_io.h"
#include "plexo/any_map.h"
#include "render_api/i_device.h"
#include "render_api/ids.h"
#include "render_api/params.h"
#include "scenix/factory.h"
#include "scenix/matrix.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <benchmark/benchmark.h>

#include <boost/any.hpp>
#include <boost/gil/image.hpp>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace VORTA_NS;
namespace sp = scenix::params;
using scenix::math::vec3f;
using scenix::math::vec3fa;

constexpr int width = 128, height = 96;
constexpr float target_spp = 32.0f;
constexpr int rings = 640, sides = 160;  // 2 · 640 · 160 = 204 800 triangles

// Band b (of three) of a torus around the z axis: major radius 1, minor radius 0.35.
plexo::iptr<scenix::i_geometry_t> torus_band(int band)
{
    const int first = band * rings / 3, last = (band + 1) * rings / 3;
    std::vector<vec3fa> positions, normals;
    std::vector<std::uint32_t> indices;
    const float R = 1.0f, r = 0.35f, tau = 2.0f * std::numbers::pi_v<float>;
    for (int i = first; i <= last; ++i)
        for (int j = 0; j < sides; ++j) {
            const float u = tau * float(i) / rings, v = tau * float(j) / sides;
            const vec3f n(std::cos(u) * std::cos(v), std::sin(u) * std::cos(v), std::sin(v));
            positions.emplace_back(R * std::cos(u) + r * n[0], R * std::sin(u) + r * n[1], r * n[2]);
            normals.emplace_back(n[0], n[1], n[2]);
        }
    for (int i = 0; i < last - first; ++i)
        for (int j = 0; j < sides; ++j) {
            const auto at = [&](int a, int b) { return std::uint32_t(a * sides + (b % sides)); };
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                           at(i, j + 1)});
        }
    return scenix::create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}), std::move(positions),
                               std::move(normals), std::move(indices), {}, {}, {});
}

plexo::any_map principled(const plexo::any_map& front, const plexo::any_map& rest = {})
{
    plexo::any_map m = rest;
    m[sp::_type_] = sp::_principled_;
    m[sp::_front_] = front;
    return m;
}

// The scene graph, its render scene and camera, made once.
struct bench_scene_t {
    bench_scene_t()
    {
        folder = std::filesystem::temp_directory_path() / ("lumivex_bench_pt_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        write_sky();
        device = device_t::create();
        graph = scenix::create_scenix();
        graph->set_base_folder(folder);

        auto view = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string("View")}},
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::lookat_matrix({0, -3.2f, 1.6f}, {0, 0, 0.1f}, {0, 0, 1})}},
            0, 1, 0);
        graph->add_path_nodes({view});
        graph->add_path_nodes({scenix::create_camera_path_node(
            graph, view->get_path(), {{sp::_type_, sp::_perspective_}, {sp::_fov_, 45.0f}}, {})});
        graph->set_current_camera_path(view->get_path());

        auto sky = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Sky")}}, {}, 0, 0, 1);
        graph->add_path_nodes({sky});
        const plexo::any_map texture{{sp::_type_, sp::_env_texture_}, {sp::_file_path_, plexo::ustring("sky.png")}};
        graph->add_path_nodes(
            {scenix::create_light_path_node(graph, sky->get_path(), {{sp::_type_, sp::_hdri_}, {sp::_image_, texture}})});

        const plexo::any_map glass_medium{{sp::_type_, sp::_principled_medium_}, {sp::_ior_, 1.5f}};
        const plexo::any_map materials[3] = {
            principled({{sp::_basecolor_, 0.7f}, {sp::_roughness_, 0.8f}}),
            principled({{sp::_basecolor_, 0.9f}, {sp::_metallic_, 1.0f}, {sp::_roughness_, 0.25f}}),
            principled({{sp::_opacity_, 0.0f}, {sp::_roughness_, 0.0f}}, {{sp::_medium_, glass_medium}}),
        };
        auto torus = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Torus")}},
                                                        {{sp::_xform_type_, sp::_matrix_},
                                                         {sp::_matrix_, scenix::translation_matrix({0, 0, 0.35f})}},
                                                        1, 0, 0);
        graph->add_path_nodes({torus});
        for (int band = 0; band < 3; ++band) {
            auto p = torus->get_path();
            p.emplace_back("Band" + std::to_string(band));
            graph->add_path_nodes(
                {scenix::create_geometry_instance_path_node(graph, p, torus_band(band), {}, materials[band])});
        }
        auto floor = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Floor")}}, {}, 1, 0, 0);
        graph->add_path_nodes({floor});
        graph->add_path_nodes({scenix::create_plane_path_node(graph, floor->get_path(),
                                                              {{sp::_width_, 8.0f}, {sp::_height_, 8.0f}},
                                                              principled({{sp::_basecolor_, 0.5f}}))});

        const auto public_device = plexo::iptr<vorta::i_device_t>::query(device, vorta::iid_device);
        public_scene = public_device->create_scene(graph);
        scene = plexo::iptr<i_scene_t>::query(public_scene, iid_scene);
        scene->update({}, 0, 0);
        camera = scene->get_camera();
        camera->update([](float, const std::string&) {}, scene, {width, height}, 0, 0);
    }
    ~bench_scene_t() { std::filesystem::remove_all(folder); }

    // A sky brightening towards the zenith, with a warm band near the horizon.
    void write_sky() const
    {
        gilext::rgb8_image_t picture(64, 32);
        auto v = boost::gil::view(picture);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const int up = 255 - 6 * y;
                v(x, y) = gilext::rgb8_pixel_t(std::uint8_t(std::max(up, 60)), std::uint8_t(std::max(up - 20, 50)),
                                               std::uint8_t(std::max(up - 60, 40)));
            }
        gilext::write_view((folder / "sky.png").string(), gilext::any_image_view_t(v), 90);
    }

    std::filesystem::path folder;
    plexo::iptr<i_device_t> device;
    plexo::iptr<scenix::i_scenix_t> graph;
    plexo::iptr<vorta::i_scene_t> public_scene;
    plexo::iptr<i_scene_t> scene;
    plexo::iptr<i_camera_t> camera;
};

bench_scene_t& bench_scene()
{
    static bench_scene_t s;
    return s;
}

// One render to the target sample count, in an arena of `threads` workers.
void render(benchmark::State& state, int threads)
{
    auto& s = bench_scene();
    tbb::task_arena arena(threads);
    double samples = 0;
    for (auto _ : state) {
        arena.execute([&] {
            plexo::iptr<i_integrator_t> integrator;
            pg_integrator_t::create(integrator, s.device,
                                    {{sp::_type_, vorta::params::_gi_renderer_},
                                     {vorta::params::_resolution_, vorta::math::vec<int, 2>(width, height)},
                                     {vorta::params::_quality_, int(target_spp)}},
                                    s.scene);
            integrator->update([](float, const std::string&) {}, s.scene, s.camera, {width, height}, 0, 0);
            tbb::task_group_context context;
            while (integrator->get_render_stats()->samples_per_pixel < target_spp)
                integrator->run_pass(context, nullptr);
            samples += double(integrator->get_render_stats()->samples_per_pixel);
        });
    }
    state.counters["spp/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["paths/s"] = benchmark::Counter(samples * width * height, benchmark::Counter::kIsRate);
}

void BM_path_tracer_single_thread(benchmark::State& state) { render(state, 1); }
void BM_path_tracer_all_threads(benchmark::State& state) { render(state, tbb::info::default_concurrency()); }

BENCHMARK(BM_path_tracer_single_thread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_path_tracer_all_threads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace

BENCHMARK_MAIN();
