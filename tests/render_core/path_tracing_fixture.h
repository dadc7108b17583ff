#pragma once

// Scenes for the path-traced renderer: a scene graph with a camera, an image environment,
// spheres and planes, rendered through the scene cache by a "gi renderer" integrator
// driven pass by pass the way the renderer drives it. Lambertian surfaces of a given
// albedo can replace an instance's materials after the scene update (the principled
// material has no pure Lambertian lobe).

#include "scene_fixture.h"

#include "base/material.h"
#include "base/surface_scattering.h"
#include "bsdf/bsdf_types.h"
#include "integrators/pg_integrator.h"
#include "base/i_scene.h"

#include "imaging/image_io.h"
#include "render_api/params.h"
#include "scenix/matrix.h"
#include "support/ref_counted.h"

#include <boost/gil/image.hpp>

#include <tbb/task_group.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace path_tracing_fixture {

using namespace VORTA_NS;
using scene_fixture::path;
using simd::float4;
namespace sp = scenix::params;
using scenix::math::vec3f;

// f = ρ/π on both sides of the surface. Shadow rays are blocked (no straight lobe).
class lambert_surface_t final : public test_support::ref_counted<i_surface_scattering_t> {
public:
    explicit lambert_surface_t(float albedo) : m_albedo(albedo) {}

    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == iid_surface_scattering)
            return plexo::answer<i_surface_scattering_t>(out, this);
        return false;
    }
    i_bsdf* make_bsdf(const RTCRay&, surface_record_t& hit, path_context_t& context) override
    {
        const bsdf_frame_t frame{hit.s, hit.t, hit.ns, hit.dndu, hit.dndv};
        return place_bsdf<single_type<lobe_lambert>>(*context.pool, hit.ng, frame,
                                                     lobe_lambert{rgb_spec(m_albedo)});
    }
    i_bsdf* make_shadow_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) override
    {
        return make_bsdf(ray, hit, context);
    }

private:
    float m_albedo;
};

inline plexo::iptr<i_material_t> lambert_material(float albedo)
{
    const plexo::iptr<i_surface_scattering_t> surface(new lambert_surface_t(albedo));
    plexo::iptr<i_material_t> material;
    material_t::create(material, surface, surface, {}, {}, {}, {});
    return material;
}

// A principled surface (scene-graph parameters) with the given front-side entries.
inline plexo::any_map principled(const plexo::any_map& front, const plexo::any_map& rest = {})
{
    plexo::any_map m = rest;
    m[sp::_type_] = sp::_principled_;
    m[sp::_front_] = front;
    return m;
}

// Smooth clear glass of index `ior`.
inline plexo::any_map glass(float ior)
{
    const plexo::any_map medium{{sp::_type_, sp::_principled_medium_}, {sp::_ior_, ior}};
    return principled({{sp::_basecolor_, 1.0f}, {sp::_opacity_, 0.0f}, {sp::_roughness_, 0.0f},
                       {sp::_metallic_, 0.0f}},
                      {{sp::_medium_, medium}});
}

class render_test : public scene_fixture::scene_test {
protected:
    void SetUp() override
    {
        internal = nullptr;
        public_scene = nullptr;
        camera = nullptr;
        scene_test::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("lumivex_pt_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        graph->set_base_folder(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A perspective camera at `eye` looking at `target` (y up unless the view is vertical).
    void add_camera(const vec3f& eye, const vec3f& target, float fov_degrees, const vec3f& up = {0, 1, 0})
    {
        auto holder = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string("View")}},
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::lookat_matrix(eye, target, up)}}, 0, 1, 0);
        graph->add_path_nodes({holder});
        graph->add_path_nodes({scenix::create_camera_path_node(
            graph, holder->get_path(), {{sp::_type_, sp::_perspective_}, {sp::_fov_, fov_degrees}}, {})});
        graph->set_current_camera_path(holder->get_path());
    }

    // An environment of constant radiance (white picture times `gain`).
    void add_constant_environment(float gain = 1.0f)
    {
        gilext::rgb8_image_t picture(8, 4);
        auto v = boost::gil::view(picture);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                v(x, y) = gilext::rgb8_pixel_t(255, 255, 255);
        gilext::write_view((folder / "white.png").string(), gilext::any_image_view_t(v), 90);
        add_environment_file("white.png", gain);
    }

    // An environment from a w × h latitude-longitude radiance picture (a Radiance HDR file):
    // texel (x, y) holds radiance(θ, φ) of the direction where the environment's lookup
    // places it, θ = y·π/(h − 1) from the zenith (+z, the picture's top row) and
    // φ = x·2π/(w − 1) (the textures' bilinear fetch puts texel 0 at coordinate 0 and the
    // last texel at 1).
    template <class Radiance>
    void add_environment_picture(int w, int h, const Radiance& radiance)
    {
        constexpr float pi = 3.14159265358979f;
        gilext::rgb32f_image_t picture(w, h);
        auto v = boost::gil::view(picture);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const vec3f c = radiance(float(y) * pi / float(h - 1), float(x) * 2.0f * pi / float(w - 1));
                v(x, y) = gilext::rgb32f_pixel_t(c.x(), c.y(), c.z());
            }
        gilext::write_view((folder / "sky.hdr").string(), gilext::any_image_view_t(v), 90);
        add_environment_file("sky.hdr", 1.0f);
    }

    // An environment light of the picture `file` (in the test's folder) times `gain`.
    void add_environment_file(const char* file, float gain)
    {
        const plexo::any_map sky{{sp::_type_, sp::_env_texture_},
                                 {sp::_file_path_, plexo::ustring(file)},
                                 {sp::_gain_, gain}};
        auto holder = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Sky")}}, {}, 0, 0, 1);
        graph->add_path_nodes({holder});
        graph->add_path_nodes(
            {scenix::create_light_path_node(graph, holder->get_path(), {{sp::_type_, sp::_hdri_}, {sp::_image_, sky}})});
    }

    // A sphere of `radius` at `centre` in a group of its own; the group (whose record holds
    // the instance).
    scenix::path_node_ptr add_sphere(const char* name, const vec3f& centre, float radius,
                                     const plexo::any_map& material = principled({}))
    {
        auto group = add_group(name, {{sp::_xform_type_, sp::_matrix_},
                                      {sp::_matrix_, scenix::translation_matrix(centre)}});
        graph->add_path_nodes({scenix::create_sphere_path_node(graph, group->get_path(), {{sp::_radius_, radius}},
                                                               material)});
        return group;
    }

    // A square of side `size` in the xy plane at `centre`, facing +z.
    scenix::path_node_ptr add_plane(const char* name, const vec3f& centre, float size,
                                    const plexo::any_map& material = principled({}))
    {
        auto group = add_group(name, {{sp::_xform_type_, sp::_matrix_},
                                      {sp::_matrix_, scenix::translation_matrix(centre)}});
        graph->add_path_nodes({scenix::create_plane_path_node(
            graph, group->get_path(), {{sp::_width_, size}, {sp::_height_, size}}, material)});
        return group;
    }

    // After the scene update: the instance of `group` gets `material` on every geometry.
    void set_material(const scenix::path_node_ptr& group, const plexo::iptr<i_material_t>& material)
    {
        const auto* record = record_of(group);
        ASSERT_TRUE(record && record->object) << "no instance for the group";
        material_list list(record->object->get_materials().size(), material);
        record->object->set_materials(list);
    }

    // The render scene and its camera brought up to date for a w × h image.
    void prepare_scene(int w, int h)
    {
        if (!internal)
            make_scene();
        update();
        camera = internal->get_camera();
        ASSERT_TRUE(camera) << "no camera";
        camera->update([](float, const std::string&) {}, internal, {w, h}, 0, 0);
    }

    // A "gi renderer" for the prepared scene.
    plexo::iptr<pg_integrator_t> make_integrator(int w, int h, plexo::any_map params = {})
    {
        params[sp::_type_] = vorta::params::_gi_renderer_;
        params[vorta::params::_resolution_] = vorta::math::vec<int, 2>(w, h);
        plexo::iptr<i_integrator_t> made;
        pg_integrator_t::create(made, device, params, internal);
        made->update([](float, const std::string&) {}, internal, camera, {w, h}, 0, 0);
        return plexo::iptr<pg_integrator_t>(static_cast<pg_integrator_t*>(made.get()));
    }

    static void run_passes(i_integrator_t& integrator, int passes)
    {
        tbb::task_group_context context;
        for (int i = 0; i < passes; ++i)
            ASSERT_TRUE(integrator.run_pass(context, nullptr));
    }

    // Passes until the statistics count at least `spp` samples per pixel; the passes run.
    static int run_until(i_integrator_t& integrator, float spp, int max_passes = 100000)
    {
        tbb::task_group_context context;
        int passes = 0;
        while (integrator.get_render_stats()->samples_per_pixel < spp && passes < max_passes) {
            EXPECT_TRUE(integrator.run_pass(context, nullptr));
            ++passes;
        }
        return passes;
    }

    // Pixel (x, y) of the published (denoised) image.
    static float4 published(i_integrator_t& integrator, int x, int y)
    {
        auto& buffer = *integrator.get_render_buffer();
        std::lock_guard lock(buffer.mutex);
        const auto& p = buffer.pixels.at(std::size_t(y) * std::size_t(buffer.width) + std::size_t(x));
        return float4(p[0], p[1], p[2], p[3]);
    }

    // The accumulated mean radiance of pixel (x, y) of the current film, before denoising.
    static float4 film_mean(pg_integrator_t& integrator, int x, int y)
    {
        auto& films = integrator.get_films();
        const float4 sum = films.radiance().at(x, y);
        return sum * (1.0f / sum.w());
    }

    std::filesystem::path folder;
    plexo::iptr<i_camera_t> camera;
};

} // namespace path_tracing_fixture
