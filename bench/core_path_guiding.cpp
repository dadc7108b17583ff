// What path guiding gains at equal time: two scenes rendered by the "gi renderer" with
// guided direction sampling on and off (the trees learn in both; only the sampling
// differs), each measured by its RMSE against a long unguided reference.
//   indirect: a room lit by a point light hidden behind a wall panel; light enters the room
//             only through the gap above the panel, by way of the ceiling.
//   caustic:  a point light above a glass sphere on a floor, inside a room.
// The figures compared are the un-denoised means of the film that the schedule's final
// iteration accumulates.

#include "device/device.h"
#include "ids.h"
#include "integrators/pg_integrator.h"
#include "base/i_scene.h"

#include "render_api/i_device.h"
#include "render_api/ids.h"
#include "render_api/params.h"
#include "scenix/factory.h"
#include "scenix/matrix.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <benchmark/benchmark.h>

#include <tbb/task_group.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace VORTA_NS;
namespace sp = scenix::params;
using scenix::math::vec3f;
using scenix::math::vec3fa;
using simd::float4;

// 64 × 48 = 3072 pixels, so each rendered image is 9216 floats, three per pixel.
constexpr int width = 64, height = 48;
constexpr int quality = 256;  // the final iteration starts after about 124 samples per pixel
constexpr double equal_time = 8.0;       // seconds per compared render
constexpr double reference_time = 80.0;  // seconds of the reference

// LUMIVEX_GUIDING_BENCH_SCALE scales both times (a quick look: 0.25).
double time_scale()
{
    // atof yields 0 for text it cannot read, and any value not above zero falls back to 1; with
    // 0.25 the compared renders get 2 s each and the reference 20 s.
    const char* s = std::getenv("LUMIVEX_GUIDING_BENCH_SCALE");
    const double v = s ? std::atof(s) : 1.0;
    return v > 0 ? v : 1.0;
}

plexo::any_map diffuse(float albedo)
{
    // A principled material whose front layer has a grey base colour of the given value.
    return {{sp::_type_, sp::_principled_}, {sp::_front_, plexo::any_map{{sp::_basecolor_, albedo}}}};
}

plexo::any_map glass(float ior)
{
    const plexo::any_map medium{{sp::_type_, sp::_principled_medium_}, {sp::_ior_, ior}};
    // Zero opacity and roughness on the front layer, non-metallic, with a principled medium
    // carrying the index of refraction.
    return {{sp::_type_, sp::_principled_},
            {sp::_front_, plexo::any_map{{sp::_basecolor_, 1.0f}, {sp::_opacity_, 0.0f}, {sp::_roughness_, 0.0f},
                                         {sp::_metallic_, 0.0f}}},
            {sp::_medium_, medium}};
}

class bench_scene_t {
public:
    bench_scene_t()
    {
        device = device_t::create();
        graph = scenix::create_scenix();
        public_device = plexo::iptr<vorta::i_device_t>::query(device, vorta::iid_device);
    }

    // A quad (two triangles, both sides shade alike) with corners a, b, c, d.
    void add_quad(const char* name, vec3f a, vec3f b, vec3f c, vec3f d, const plexo::any_map& material)
    {
        // The indices split the quad into (a, b, c) and (a, c, d), so the four corners must go
        // round its edge in order.
        const std::vector<vec3fa> positions{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}};
        const std::vector<std::uint32_t> indices{0, 1, 2, 0, 2, 3};
        const auto mesh = scenix::create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}),
                                              positions, {}, indices, {}, {}, {});
        // Each quad gets its own transform node named `name`, with the mesh instanced at the
        // node's path plus "mesh".
        auto group = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string(name)}}, {}, 1, 0, 0);
        graph->add_path_nodes({group});
        auto p = group->get_path();
        p.emplace_back("mesh");
        graph->add_path_nodes({scenix::create_geometry_instance_path_node(graph, p, mesh, {}, material)});
    }

    // The inside of the box [lo, hi].
    void add_room(vec3f lo, vec3f hi, float albedo)
    {
        // Six quads with the same diffuse albedo cover the box's faces.
        const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
        add_quad("floor", {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, diffuse(albedo));
        add_quad("ceiling", {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, diffuse(albedo));
        add_quad("back", {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, diffuse(albedo));
        add_quad("front", {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, diffuse(albedo));
        add_quad("left", {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, diffuse(albedo));
        add_quad("right", {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, diffuse(albedo));
    }

    void add_sphere(const char* name, vec3f centre, float radius, const plexo::any_map& material)
    {
        // The sphere's centre comes from the translation matrix on its group node; the sphere
        // itself is placed at that node's path.
        auto group = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string(name)}},
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::translation_matrix(centre)}}, 1, 0, 0);
        graph->add_path_nodes({group});
        graph->add_path_nodes(
            {scenix::create_sphere_path_node(graph, group->get_path(), {{sp::_radius_, radius}}, material)});
    }

    void add_point_light(vec3f position, float power)
    {
        auto holder = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string("Lamp")}},
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::translation_matrix(position)}}, 0, 0, 1);
        graph->add_path_nodes({holder});
        graph->add_path_nodes({scenix::create_light_path_node(
            graph, holder->get_path(), {{sp::_type_, sp::_point_}, {sp::_emission_power_, power}})});
    }

    void add_camera(vec3f eye, vec3f target, float fov)
    {
        auto holder = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string("View")}},
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::lookat_matrix(eye, target, {0, 1, 0})}}, 0, 1,
            0);
        graph->add_path_nodes({holder});
        graph->add_path_nodes({scenix::create_camera_path_node(
            graph, holder->get_path(), {{sp::_type_, sp::_perspective_}, {sp::_fov_, fov}}, {})});
        graph->set_current_camera_path(holder->get_path());
    }

    // Must follow every add_ call, since the public scene is made from the graph at this point;
    // render relies on internal and camera, which are only set here, with the camera updated for
    // the 64 × 48 resolution.
    void prepare()
    {
        public_scene = public_device->create_scene(graph);
        internal = plexo::iptr<VORTA_NS::i_scene_t>::query(public_scene, VORTA_NS::iid_scene);
        internal->update({}, 0, 0);
        camera = internal->get_camera();
        camera->update([](float, const std::string&) {}, internal, {width, height}, 0, 0);
    }

    // The final iteration's film mean after `seconds` of passes.
    std::vector<float> render(bool guided_sampling, double seconds, int& passes)
    {
        // A new integrator is made on every call, so its films and trees start empty and the three
        // renders of compare share no learned state.
        plexo::any_map params{{sp::_type_, vorta::params::_gi_renderer_},
                              {vorta::params::_resolution_, vorta::math::vec<int, 2>(width, height)},
                              {vorta::params::_quality_, quality}};
        plexo::iptr<i_integrator_t> made;
        pg_integrator_t::create(made, device, params, internal);
        made->update([](float, const std::string&) {}, internal, camera, {width, height}, 0, 0);
        // The cast reaches set_guided_sampling, run_pass and get_films on the integrator just
        // created from a gi renderer params map.
        auto& pg = *static_cast<pg_integrator_t*>(made.get());
        pg.set_guided_sampling(guided_sampling);

        tbb::task_group_context context;
        const auto start = std::chrono::steady_clock::now();
        passes = 0;
        // The clock is checked only before each pass, so the last pass can end past `seconds`, and
        // the pass count reports how many fit.
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
            pg.run_pass(context, nullptr);
            ++passes;
        }
        std::vector<float> image;
        auto& films = pg.get_films();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Each pixel's xyz is divided by its w to give the mean; a pixel with w = 0
                // contributes 0 in each channel.
                const float4 s = films.radiance().at(x, y);
                const float inv = s.w() > 0 ? 1.0f / s.w() : 0.0f;
                image.insert(image.end(), {s.x() * inv, s.y() * inv, s.z() * inv});
            }
        return image;
    }

private:
    plexo::iptr<VORTA_NS::i_device_t> device;
    plexo::iptr<vorta::i_device_t> public_device;
    plexo::iptr<scenix::i_scenix_t> graph;
    plexo::iptr<vorta::i_scene_t> public_scene;
    plexo::iptr<VORTA_NS::i_scene_t> internal;
    plexo::iptr<i_camera_t> camera;
};

// Walks the length of a, so the reference must hold at least as many floats; here all images come
// from the same 64 × 48 film.
double rmse(const std::vector<float>& a, const std::vector<float>& reference)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(reference[i]);
        sum += d * d;
    }
    return std::sqrt(sum / double(a.size()));
}

// Renders the reference first, then guided and unguided at equal time, each from a fresh
// integrator on the same prepared scene; at scale 1 one pass of the loop takes about 80 + 8 + 8 =
// 96 seconds, plus the overrun of each render's last pass.
void compare(benchmark::State& state, bench_scene_t& scene, const char* name)
{
    for (auto _ : state) {
        int reference_passes = 0, guided_passes = 0, unguided_passes = 0;
        const double k = time_scale();
        const auto reference = scene.render(false, k * reference_time, reference_passes);
        const auto guided = scene.render(true, k * equal_time, guided_passes);
        const auto unguided = scene.render(false, k * equal_time, unguided_passes);
        // Lower is better for both; the printed line also gives the pass counts, since the guided
        // and unguided renders may fit different numbers of passes into the same time.
        const double g = rmse(guided, reference), u = rmse(unguided, reference);
        std::printf("%s: RMSE guided %.5f (%d passes), unguided %.5f (%d passes), reference %d passes\n", name, g,
                    guided_passes, u, unguided_passes, reference_passes);
        state.counters["rmse_guided"] = g;
        state.counters["rmse_unguided"] = u;
    }
}

void indirect_room(benchmark::State& state)
{
    bench_scene_t scene;
    scene.add_room({-2, 0, -2}, {2, 3, 2}, 0.7f);
    // The panel stands at x = 1.2 from the floor to 0.3 below the ceiling, wall to wall;
    // the lamp sits behind it.
    scene.add_quad("panel", {1.2f, 0, -2}, {1.2f, 2.7f, -2}, {1.2f, 2.7f, 2}, {1.2f, 0, 2}, diffuse(0.7f));
    // The room is 4 wide, 3 high and 4 deep; the lamp at x = 1.7 sits between the panel at x = 1.2
    // and the wall at x = 2, and the 0.3 gap between the panel top at 2.7 and the ceiling at 3 is
    // its only opening into the room.
    scene.add_point_light({1.7f, 1.2f, 0}, 400.0f);
    scene.add_camera({-1.8f, 1.5f, 1.6f}, {1.0f, 1.0f, -1.0f}, 60.0f);
    scene.prepare();
    compare(state, scene, "indirect");
}

void caustic(benchmark::State& state)
{
    bench_scene_t scene;
    // A 6 × 4 × 6 room; the sphere of radius 1 centred at height 1 rests on the floor, and the
    // lamp at height 3.5 lies above it, slightly off-centre.
    scene.add_room({-3, 0, -3}, {3, 4, 3}, 0.6f);
    scene.add_sphere("glass", {0, 1.0f, 0}, 1.0f, glass(1.5f));
    scene.add_point_light({0.3f, 3.5f, 0.2f}, 300.0f);
    // The camera at height 2.6 near the front wall looks down towards (0, 0.5, 0), the lower half
    // of the sphere.
    scene.add_camera({0, 2.6f, 2.9f}, {0, 0.5f, 0}, 60.0f);
    scene.prepare();
    compare(state, scene, "caustic");
}

} // namespace

// One iteration per scene: compare's loop body runs once, and times are reported in seconds.
BENCHMARK(indirect_room)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(caustic)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
