/*
 * Builds one benchmark scene, both on disk and in memory. The constructor makes a temporary folder
 * for this process and fills a fresh scene graph with a camera, an environment light, the geometry
 * and a floor. It then hands the graph to the device and updates the resulting render scene and
 * its camera. The picture writers put the environment image in the folder before the light names
 * it. The destructor deletes that folder, so any use of its files must end while the object lives.
 */
#pragma once

// The fixed scenes of the render-core benchmarks, built through the scene graph into a
// render scene of the AVX core:
// - "torus": a torus of 204 800 triangles cut into three bands of different materials
//   (diffuse, glossy metal, clear glass) on a floor, under a sky-gradient environment
//   (a 64 × 32 picture), for a 128 × 96 camera;
// - "model": a bumpy sphere of 1 000 000 triangles (glossy) on a floor, lit only by a 4096 × 2048 float environment with a small bright sun, for a
//   1920 × 1080 camera.

#include "base/i_camera.h"
#include "device/device.h"
#include "ids.h"
#include "base/i_scene.h"

#include "imaging/image_io.h"
#include "plexo/any_map.h"
#include "render_api/i_device.h"
#include "render_api/ids.h"
#include "scenix/factory.h"
#include "scenix/matrix.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <boost/any.hpp>
#include <boost/gil/image.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench_scenes {

using namespace VORTA_NS;
namespace sp = scenix::params;
using scenix::math::vec3f;
using scenix::math::vec3fa;

// Chooses which build function the constructor runs.
enum class scene_kind { torus, model };

// Band b (of three) of a torus around the z axis: major radius 1, minor radius 0.35,
// 640 rings × 160 sides over the whole torus (2 · 640 · 160 = 204 800 triangles).
inline plexo::iptr<scenix::i_geometry_t> torus_band(int band)
{
    constexpr int rings = 640, sides = 160;
    // The bands split the 640 rings by integer division. Band 0 spans rings 0–213, band 1 spans
    // 213–426 and band 2 spans 426–640, giving 213, 213 and 214 quad rows.
    const int first = band * rings / 3, last = (band + 1) * rings / 3;
    std::vector<vec3fa> positions, normals;
    std::vector<std::uint32_t> indices;
    const float R = 1.0f, r = 0.35f, tau = 2.0f * std::numbers::pi_v<float>;
    // The loop includes the band's last ring, so neighbouring bands each hold their shared ring as
    // separate vertices.
    for (int i = first; i <= last; ++i)
        for (int j = 0; j < sides; ++j) {
            const float u = tau * float(i) / rings, v = tau * float(j) / sides;
            // The tube normal at ring angle u and side angle v.
            const vec3f n(std::cos(u) * std::cos(v), std::sin(u) * std::cos(v), std::sin(v));
            // The point on the major circle plus r along the normal. For u = v = 0, this gives
            // (1.35, 0, 0).
            positions.emplace_back(R * std::cos(u) + r * n[0], R * std::sin(u) + r * n[1], r * n[2]);
            normals.emplace_back(n[0], n[1], n[2]);
        }
    for (int i = 0; i < last - first; ++i)
        for (int j = 0; j < sides; ++j) {
            // Vertex j of local ring a. The modulo wraps side 160 back to side 0, closing the tube
            // without a duplicate seam vertex.
            const auto at = [&](int a, int b) { return std::uint32_t(a * sides + (b % sides)); };
            // Two triangles per quad between local rings i and i+1. Band 2, for example, yields
            // 214 · 160 · 2 = 68 480 triangles.
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                           at(i, j + 1)});
        }
    return scenix::create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}), std::move(positions),
                               std::move(normals), std::move(indices), {}, {}, {});
}

// A unit sphere with a ripple of 3 % of its radius, 1000 × 500 quads (10^6 triangles);
// the normals are the smooth sphere's, the ripple shows in the silhouette and shadows.
inline plexo::iptr<scenix::i_geometry_t> bumpy_sphere()
{
    constexpr int around = 1000, down = 500;
    std::vector<vec3fa> positions, normals;
    std::vector<std::uint32_t> indices;
    const float pi = std::numbers::pi_v<float>;
    // There are 501 rows of 1000 vertices from pole to pole. The first and last rows each collapse
    // onto a single pole point.
    for (int i = 0; i <= down; ++i)
        for (int j = 0; j < around; ++j) {
            const float theta = pi * float(i) / down, phi = 2.0f * pi * float(j) / around;
            const vec3f n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            // There are 24 ripples around and 6 full periods from pole to pole, so the radius
            // stays between 0.97 and 1.03. At both poles sin(12θ) is 0, so the radius there is
            // exactly 1.
            const float r = 1.0f + 0.03f * std::sin(24.0f * phi) * std::sin(12.0f * theta);
            positions.emplace_back(r * n[0], r * n[1], r * n[2]);
            normals.emplace_back(n[0], n[1], n[2]);
        }
    for (int i = 0; i < down; ++i)
        for (int j = 0; j < around; ++j) {
            // As in torus_band, the modulo wraps the last column to column 0, giving 500 · 1000 ·
            // 2 = 10^6 triangles.
            const auto at = [&](int a, int b) { return std::uint32_t(a * around + (b % around)); };
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                           at(i, j + 1)});
        }
    return scenix::create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}), std::move(positions),
                               std::move(normals), std::move(indices), {}, {}, {});
}

inline plexo::any_map principled(const plexo::any_map& front, const plexo::any_map& rest = {})
{
    // Keys from `rest` sit beside the front layer. The type and front set next replace any that
    // `rest` holds.
    plexo::any_map m = rest;
    m[sp::_type_] = sp::_principled_;
    m[sp::_front_] = front;
    return m;
}

// A sky brightening towards the zenith, with a warm band near the horizon (64 × 32, 8 bit).
inline void write_sky(const std::filesystem::path& file)
{
    gilext::rgb8_image_t picture(64, 32);
    auto v = boost::gil::view(picture);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Row 0 is the top. `up` falls from 255 to 69 at row 31. Blue drops 60 below red and
            // is floored at 40, green is floored at 50, so the lower rows turn warmer.
            const int up = 255 - 6 * y;
            v(x, y) = gilext::rgb8_pixel_t(std::uint8_t(std::max(up, 60)), std::uint8_t(std::max(up - 20, 50)),
                                           std::uint8_t(std::max(up - 60, 40)));
        }
    gilext::write_view(file.string(), gilext::any_image_view_t(v), 90);
}

// A float sky of `width` × `width / 2` (latitude-longitude): a blue gradient, a dim ground
// and a sun of about half a degree, 20 000 times brighter than the sky.
inline void write_float_sky(const std::filesystem::path& file, int width)
{
    // For width 4096, the sky is 2048 rows tall. The sun sits at column 1365, row 512, with a
    // radius of max(1, 5) = 5 pixels.
    const int height = width / 2;
    gilext::rgb32f_image_t picture(width, height);
    auto v = boost::gil::view(picture);
    const int sun_x = width / 3, sun_y = height / 4, sun_r = std::max(1, width / 720);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // `up` runs from about 1 at the top row to about −1 at the bottom. From row height/2
            // down it is negative, so the whole lower half is the flat ground value.
            const float up = 1.0f - 2.0f * (float(y) + 0.5f) / float(height);
            float r = 0.25f + 0.3f * up, g = 0.35f + 0.3f * up, b = 0.6f + 0.4f * up;
            if (up < 0)
                r = g = b = 0.1f;
            const int dx = x - sun_x, dy = y - sun_y;
            // Every pixel within sun_r of the centre is overwritten, whichever half it lies in.
            if (dx * dx + dy * dy <= sun_r * sun_r)
                r = g = b = 20000.0f;
            v(x, y) = gilext::rgb32f_pixel_t(r, g, b);
        }
    gilext::write_view(file.string(), gilext::any_image_view_t(v), 100);
}

// The scene graph, its render scene and camera, made once per kind.
struct bench_scene_t {
    explicit bench_scene_t(scene_kind kind_) : kind(kind_)
    {
        // The process id in the name keeps concurrent runs of the same kind from sharing a folder.
        folder = std::filesystem::temp_directory_path() /
                 ("lumivex_bench_" + std::string(kind == scene_kind::torus ? "torus_" : "model_") +
                  std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        device = device_t::create();
        graph = scenix::create_scenix();
        // The environment lights name their pictures by bare file name ("sky.png", "sky.hdr"), and
        // those files are written into this same folder.
        graph->set_base_folder(folder);
        // The build functions also set width and height, which the camera update below reads.
        if (kind == scene_kind::torus)
            build_torus();
        else
            build_model();
        // The device is held through its internal interface; creating a scene needs the public
        // one.
        const auto public_device = plexo::iptr<vorta::i_device_t>::query(device, vorta::iid_device);
        public_scene = public_device->create_scene(graph);
        // The same scene, queried back to the internal interface that exposes update and the
        // camera.
        scene = plexo::iptr<i_scene_t>::query(public_scene, iid_scene);
        scene->update({}, 0, 0);
        camera = scene->get_camera();
        // The camera gets a callback that ignores progress and the picture size chosen by the
        // build.
        camera->update([](float, const std::string&) {}, scene, {width, height}, 0, 0);
    }
    ~bench_scene_t() { std::filesystem::remove_all(folder); }

    void add_camera(const scenix::math::vec3f& eye, const scenix::math::vec3f& target, float fov)
    {
        // The view transform's matrix looks from `eye` at `target`, with +z as up.
        auto view = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string("View")}},
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::lookat_matrix(eye, target, {0, 0, 1})}}, 0, 1,
            0);
        graph->add_path_nodes({view});
        graph->add_path_nodes({scenix::create_camera_path_node(
            graph, view->get_path(), {{sp::_type_, sp::_perspective_}, {sp::_fov_, fov}}, {})});
        // The current camera is named by the transform's path; the camera node itself hangs
        // beneath it.
        graph->set_current_camera_path(view->get_path());
    }

    void add_environment(const std::string& file)
    {
        auto sky = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Sky")}}, {}, 0, 0, 1);
        graph->add_path_nodes({sky});
        // The environment picture is a texture map of the environment-texture type, handed to an
        // HDRI light under the Sky transform.
        const plexo::any_map texture{{sp::_type_, sp::_env_texture_}, {sp::_file_path_, plexo::ustring(file)}};
        graph->add_path_nodes(
            {scenix::create_light_path_node(graph, sky->get_path(), {{sp::_type_, sp::_hdri_}, {sp::_image_, texture}})});
    }

    void add_floor(float side)
    {
        auto floor = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Floor")}}, {}, 1, 0, 0);
        graph->add_path_nodes({floor});
        // A square plane `side` on each edge, with a mid-grey principled material.
        graph->add_path_nodes({scenix::create_plane_path_node(graph, floor->get_path(),
                                                              {{sp::_width_, side}, {sp::_height_, side}},
                                                              principled({{sp::_basecolor_, 0.5f}}))});
    }

    void build_torus()
    {
        width = 128;
        height = 96;
        write_sky(folder / "sky.png");
        add_camera({0, -3.2f, 1.6f}, {0, 0, 0.1f}, 45.0f);
        add_environment("sky.png");
        // The glass interior is passed as `rest`, so the medium sits beside the front layer rather
        // than inside it.
        const plexo::any_map glass_medium{{sp::_type_, sp::_principled_medium_}, {sp::_ior_, 1.5f}};
        const plexo::any_map materials[3] = {
            principled({{sp::_basecolor_, 0.7f}, {sp::_roughness_, 0.8f}}),
            principled({{sp::_basecolor_, 0.9f}, {sp::_metallic_, 1.0f}, {sp::_roughness_, 0.25f}}),
            principled({{sp::_opacity_, 0.0f}, {sp::_roughness_, 0.0f}}, {{sp::_medium_, glass_medium}}),
        };
        // The torus is raised by its minor radius, 0.35, so its lowest point moves from z = −0.35
        // to 0.
        auto torus = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Torus")}},
                                                        {{sp::_xform_type_, sp::_matrix_},
                                                         {sp::_matrix_, scenix::translation_matrix({0, 0, 0.35f})}},
                                                        1, 0, 0);
        graph->add_path_nodes({torus});
        for (int band = 0; band < 3; ++band) {
            auto p = torus->get_path();
            // Each band becomes its own instance (Torus/Band0, Band1, Band2), so each can take a
            // different material.
            p.emplace_back("Band" + std::to_string(band));
            graph->add_path_nodes(
                {scenix::create_geometry_instance_path_node(graph, p, torus_band(band), {}, materials[band])});
        }
        add_floor(8.0f);
    }

    void build_model()
    {
        width = 1920;
        height = 1080;
        write_float_sky(folder / "sky.hdr", 4096);
        add_camera({0.6f, -4.2f, 1.5f}, {0.3f, 0, 0.6f}, 40.0f);
        add_environment("sky.hdr");
        // Raised by 1, the sphere's bottom pole, where the ripple vanishes, sits exactly at z = 0.
        auto model = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Model")}},
                                                        {{sp::_xform_type_, sp::_matrix_},
                                                         {sp::_matrix_, scenix::translation_matrix({0, 0, 1.0f})}},
                                                        1, 0, 0);
        graph->add_path_nodes({model});
        auto p = model->get_path();
        p.emplace_back("Sphere");
        graph->add_path_nodes({scenix::create_geometry_instance_path_node(
            graph, p, bumpy_sphere(), {},
            principled({{sp::_basecolor_, 0.8f}, {sp::_metallic_, 0.3f}, {sp::_roughness_, 0.35f}}))});
        add_floor(12.0f);
    }

    scene_kind kind;
    int width = 0, height = 0;
    std::filesystem::path folder;
    // The device that creates the public scene. Holding it here keeps it alive alongside the
    // scenes.
    plexo::iptr<i_device_t> device;
    plexo::iptr<scenix::i_scenix_t> graph;
    // The device's scene for `graph`. `scene` below is the same object, seen through the interface
    // the benchmarks drive.
    plexo::iptr<vorta::i_scene_t> public_scene;
    plexo::iptr<i_scene_t> scene;
    // The scene's camera, already updated for width × height.
    plexo::iptr<i_camera_t> camera;
};

} // namespace bench_scenes
