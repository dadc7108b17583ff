/*
 * Renders one material into an image by building a fresh scene graph for it, choosing the emissive
 * or the lit scene, and running the device's renderer on it until it finishes. The helpers build
 * small parameter maps (a name, an SRT transform, a square plane). Each scene object is added as a
 * transform under the root together with its child (camera, plane, sphere or light) in one
 * add_path_nodes call. render_material_preview initialises the graph and sets its base folders
 * before building the scene, then selects the camera, creates the render scene and renderer,
 * attaches the pass observer, and unlocks, resumes and joins in that order.
 */
#include "app/core/materials/material_preview.h"

#include "app/core/document/param_access.h"
#include "app/core/render/preview_progress.h"
#include "app/core/render/render_thread_guard.h"

#include "render_api/params.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace app {

namespace p = scenix::params;
using scenix::math::vec2f;
using scenix::math::vec3f;

namespace {

// A parameter map holding only `_name_` as a std::string, the base that the node maps below
// extend.
plexo::any_map named(const char* name)
{
    return {{p::_name_, std::string(name)}};
}

// A copy of the face map under `key`; stays empty when try_get_param finds none, so callers read
// fallbacks from it.
plexo::any_map face(const plexo::any_map& material, const plexo::ustring& key)
{
    plexo::any_map side;
    try_get_param(material, key, side);
    return side;
}

// Resets `value` when get_scale fails, so whatever the call left in it is never returned in place
// of `fallback`.
float scale_or(const plexo::any_map& map, const plexo::ustring& key, float fallback)
{
    float value = fallback;
    if (!scenix::get_scale(map, key, value))
        value = fallback;
    return value;
}

plexo::any_map srt(const vec3f& translation, const vec3f& rotation)
{
    return {{p::_xform_type_, p::_srt_}, {p::_translation_, translation}, {p::_rotation_, rotation}};
}

// A square plane: `side` is used for both width and height.
plexo::any_map plane(const char* name, float side)
{
    plexo::any_map params = named(name);
    params[p::_width_] = side;
    params[p::_height_] = side;
    return params;
}

const plexo::any_map& white_material()
{
    // Built once on first use and shared by every emissive scene: a principled material whose
    // front base colour is plain white.
    static const plexo::any_map white{{p::_type_, p::_principled_}, {p::_front_, plexo::any_map{{p::_basecolor_, vec3f(1, 1, 1)}}}};
    return white;
}

const plexo::any_map& checker_material()
{
    // The checker repeats 30 by 30 times across the plane's UVs, alternating grey 0.3 and white;
    // `mapping` is declared first because `checker` copies it.
    static const plexo::any_map mapping{{p::_type_, p::_uv_mapping_}, {p::_uv_scale_, vec2f(30, 30)}};
    static const plexo::any_map checker{{p::_type_, p::_checker_2d_},
                                        {p::_operand_a_, vec3f(0.3f, 0.3f, 0.3f)},
                                        {p::_operand_b_, vec3f(1, 1, 1)},
                                        {p::_mapping_, mapping}};
    static const plexo::any_map material{{p::_type_, p::_principled_}, {p::_front_, plexo::any_map{{p::_basecolor_, checker}}}};
    return material;
}

// The camera pair: a look-at transform and a camera looking along its y axis.
void add_camera(const plexo::iptr<scenix::i_scenix_t>& graph, const vec3f& eye, const plexo::any_map& lens)
{
    // Looks from `eye` at the origin, where the sphere or the emissive square sits, with +z as up.
    const plexo::any_map look{{p::_xform_type_, p::_lookat_}, {p::_eye_, eye}, {p::_target_, vec3f(0, 0, 0)}, {p::_up_, vec3f(0, 0, 1)}};
    const auto transform = scenix::create_transform_path_node(graph, graph->get_root_path(), named("Perspective Transform"), look, 0, 1, 0);
    // Starts from `lens` so settings such as a field of view are kept, while name, type, eye,
    // direction and up are overwritten. The camera sits at its transform's origin, facing +y, and
    // the look-at transform positions and aims it.
    plexo::any_map camera = lens;
    camera[p::_name_] = std::string("Perspective");
    camera[p::_type_] = p::_perspective_;
    camera[p::_eye_] = vec3f(0, 0, 0);
    camera[p::_direction_] = vec3f(0, 1, 0);
    camera[p::_up_] = vec3f(0, 0, 1);
    // The camera's parent path is the transform's path, so the transform has to be created before
    // the camera node.
    graph->add_path_nodes({transform, scenix::create_camera_path_node(graph, transform->get_path(), camera, {})});
}

void add_plane(const plexo::iptr<scenix::i_scenix_t>& graph, const char* transform_name, const plexo::any_map& placement,
               const char* name, float side, const plexo::any_map& material)
{
    const auto transform = scenix::create_transform_path_node(graph, graph->get_root_path(), named(transform_name), placement, 1, 0, 0);
    graph->add_path_nodes({transform, scenix::create_plane_path_node(graph, transform->get_path(), plane(name, side), material)});
}

void add_environment(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& placement, const plexo::any_map& light)
{
    // The light map is copied so the caller's entries survive, while name and type are forced to
    // an HDRI light called "Environment".
    const auto transform = scenix::create_transform_path_node(graph, graph->get_root_path(), named("Environment Transform"), placement, 0, 0, 1);
    plexo::any_map params = light;
    params[p::_name_] = std::string("Environment");
    params[p::_type_] = p::_hdri_;
    graph->add_path_nodes({transform, scenix::create_light_path_node(graph, transform->get_path(), params)});
}

} // namespace

bool is_emissive_material(const plexo::any_map& material)
{
    bool two_sided = false;
    try_get_param(material, p::_two_sided_, two_sided);
    // Missing emission power reads as 0, so a material without it counts as non-emissive.
    if (scale_or(face(material, p::_front_), p::_emission_power_, 0.0f) > 0.0f)
        return true;
    // The back face is consulted only when `_two_sided_` is present and true.
    return two_sided && scale_or(face(material, p::_back_), p::_emission_power_, 0.0f) > 0.0f;
}

bool needs_preview_backdrop(const plexo::any_map& material)
{
    const plexo::any_map front = face(material, p::_front_);
    // Missing opacity reads as 1, so only an explicit opacity below 1 or a mask texture calls for
    // the backdrop.
    return scale_or(front, p::_opacity_, 1.0f) < 1.0f || scenix::has_texture(front, p::_mask_);
}

void make_lit_preview_scene(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& material, bool backdrop)
{
    // The camera is 2.2 units down −y and looks at the 0.5-radius sphere at the origin.
    add_camera(graph, vec3f(0, -2.2f, 0), {});
    // The backdrop stands 6 units behind the sphere, turned 90° about x so it faces the camera, 10
    // units on a side.
    if (backdrop)
        add_plane(graph, "Plane Transform", srt(vec3f(0, 6, 0), vec3f(90, 0, 0)), "Plane", 10.0f, checker_material());

    const auto transform = scenix::create_transform_path_node(graph, graph->get_root_path(), named("Sphere Transform"),
                                                              {{p::_xform_type_, p::_srt_}, {p::_translation_, vec3f(0, 0, 0)}}, 1, 0, 0);
    plexo::any_map sphere = named("Sphere");
    sphere[p::_radius_] = 0.5f;
    graph->add_path_nodes({transform, scenix::create_sphere_path_node(graph, transform->get_path(), sphere, material)});

    // The environment is turned 260° about z; its image is loaded from
    // material_preview_environment through the base folders.
    add_environment(graph, {{p::_xform_type_, p::_srt_}, {p::_rotation_, vec3f(0, 0, 260)}},
                    {{p::_image_, scenix::make_env_texture(material_preview_environment, vec3f(3, 3, 3), 1.0f)}});
}

void make_emissive_preview_scene(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& material)
{
    // Plane 1 at the origin is turned upright into the wall; planes 2 and 3, unrotated at z = 1
    // and z = −1, are ceiling and floor; plane 4, 0.01 on a side at y = −0.02, sits just in front
    // of the wall and alone carries the material.
    add_camera(graph, vec3f(0, -2.5f, 0), {{p::_fov_, 60.0f}});
    add_plane(graph, "Plane Transform 1", srt(vec3f(0, 0, 0), vec3f(90, 0, 0)), "Plane 1", 10.0f, white_material());
    add_plane(graph, "Plane Transform 2", {{p::_xform_type_, p::_srt_}, {p::_translation_, vec3f(0, 0, 1)}}, "Plane 2", 10.0f,
              white_material());
    add_plane(graph, "Plane Transform 3", {{p::_xform_type_, p::_srt_}, {p::_translation_, vec3f(0, 0, -1)}}, "Plane 3", 10.0f,
              white_material());
    add_plane(graph, "Plane Transform 4", {{p::_xform_type_, p::_srt_}, {p::_translation_, vec3f(0, -0.02f, 0)}}, "Plane 4", 0.01f,
              material);
    // An environment with no placement and no image parameters.
    add_environment(graph, {}, {});
}

void render_material_preview(const plexo::iptr<vorta::i_device_t>& device, const std::set<boost::filesystem::path>& base_folders,
                             const plexo::any_map& material, const scenix::math::vec2i& resolution, int passes,
                             std::function<bool(float)> progress, boost::shared_ptr<gilext::any_image_t>& output)
{
    const auto graph = scenix::create_scenix();
    graph->init_graph();
    // Each boost path is converted through its string form, because the graph takes
    // std::filesystem paths.
    std::set<std::filesystem::path> folders;
    for (const auto& folder : base_folders)
        folders.insert(folder.string());
    graph->set_base_folders(folders);

    const bool emissive = is_emissive_material(material);
    if (emissive)
        make_emissive_preview_scene(graph, material);
    else
        make_lit_preview_scene(graph, material, needs_preview_backdrop(material));
    // Matches the name set in add_camera; when no camera is found, the current camera is left as
    // init_graph set it.
    const auto camera = scenix::find_camera_by_name(graph, "Perspective");
    if (camera.first)
        graph->set_current_camera_path(camera.first->get_path());

    const auto scene = device->create_scene(graph);
    if (!scene)
        throw std::runtime_error("The preview scene could not be made");
    const plexo::any_map render_params{{p::_type_, vorta::params::_gi_renderer_}, {vorta::params::_resolution_, resolution}};
    const auto renderer = device->create_renderer(render_params, scene);
    if (!renderer)
        throw std::runtime_error("The preview renderer could not be made");
    render_thread_guard_t running(renderer);

    // A pass may carry the samples past the target; the caller's fraction never passes 1
    // (a dialog takes its full range as the end of the whole job).
    const std::function<bool(float)> pass_progress = [progress](float fraction) {
        // Maps pass fractions onto 0.2 to 1: 0.5 gives 0.6, and 1.3 is clamped to 1 and gives 1.0.
        // `progress` is captured by value, so the lambda keeps its own copy.
        return progress(float(0.2 + 0.8 * std::min(1.0, double(fraction))));
    };
    const preview_progress_t observer(renderer, resolution, passes, emissive, pass_progress, &output);
    running.observer_id = renderer->add_pass_observer(observer);
    // Preparation reports 0.2 × fraction, and its return value is discarded. Capturing `progress`
    // by reference holds only because join below blocks until the renderer is done.
    renderer->unlock([&progress](float fraction, const std::string&) { progress(0.2f * fraction); }, false);
    renderer->resume();
    // Blocks until the render thread ends, so the function returns only after the last pass or a
    // cancel.
    renderer->join();
}

} // namespace app
