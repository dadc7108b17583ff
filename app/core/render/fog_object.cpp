/*
 * Builds and finds the scene's fog object from the fog parameters in the graph's `_scene_` map.
 * Stored values are laid over fog_defaults, so a missing key takes its default. build_fog_nodes
 * derives the medium with fog_coefficients and creates a camera-centred transform holding one or
 * two spheres that share that medium. find_fog_nodes looks up the same fixed names under the root,
 * so a caller can locate an existing fog object and replace it with a freshly built one.
 */
#include "app/core/render/fog_object.h"

#include "app/core/document/param_access.h"

#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/path.h"

#include <algorithm>
#include <string>

namespace app {

namespace {

namespace sp = scenix::params;
using scenix::math::vec3f;

// These strings are both the nodes' `_name_` values and their path names, and find_fog_nodes looks
// for the same three.
const char* const transform_name = "Fog Transform";
const char* const start_name = "Fog Start";
const char* const end_name = "Fog End";

// Every geometry bit but the one of value 2.
constexpr int fog_geometry_mask = -3;
// Below this start the inner sphere would be too small to matter.
constexpr float least_start = 0.01f;
// The floor that keeps fog_coefficients from dividing by zero or by a negative albedo.
constexpr float least_albedo = 1e-9f;

// A key that is absent or not a float reads as 0; for end or density that makes build_fog_nodes
// return nothing.
float float_or_zero(const plexo::any_map& map, const plexo::ustring& key)
{
    float value = 0.0f;
    try_get_param(map, key, value);
    return value;
}

plexo::any_map fog_material(const vec3f& colour, const plexo::any_map& medium)
{
    // Only the default principled material's `_front_` map is edited; if that map is missing it
    // starts empty and gets just the two keys set here.
    plexo::any_map material = scenix::make_default_material(sp::_principled_);
    plexo::any_map front;
    try_get_param(material, sp::_front_, front);
    front[sp::_basecolor_] = colour;
    front[sp::_mask_] = 0.0f; // the sphere's surface lets every ray through
    material[sp::_front_] = front;
    // Both spheres receive the same medium map.
    material[sp::_medium_] = medium;
    return material;
}

scenix::path_node_ptr fog_sphere(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& transform,
                                 const char* name, float radius, const vec3f& colour, const plexo::any_map& medium)
{
    return scenix::create_sphere_path_node_at(graph, scenix::child_path(transform, name),
                                              {{sp::_name_, std::string(name)},
                                               {sp::_geometry_mask_, fog_geometry_mask},
                                               {sp::_radius_, radius}},
                                              fog_material(colour, medium));
}

} // namespace

const plexo::any_map& fog_defaults()
{
    static const plexo::any_map defaults{
        {sp::_fog_color_, vec3f(1.0f, 1.0f, 1.0f)}, {sp::_fog_density_, 0.0f}, {sp::_fog_start_, 0.0f},
        {sp::_fog_end_, 1000.0f},                   {sp::_fog_albedo_, 0.5f},  {sp::_fog_hg_coefficient_, 0.8f},
    };
    return defaults;
}

fog_coefficients_t fog_coefficients(float density, const vec3f& colour, float albedo)
{
    // Example: density 1, colour white and albedo 0.5 give scattering 0.1 and absorption 0.1 / 0.5
    // - 0.1 = 0.1 per channel. An albedo of 1 gives absorption 0, and any albedo above 1 is held
    // at 0 by the max.
    const float a = albedo > least_albedo ? albedo : least_albedo;
    fog_coefficients_t c;
    for (int i = 0; i < 3; ++i) {
        c.scattering[i] = 0.1f * density * colour[i];
        c.absorption[i] = std::max(0.0f, c.scattering[i] / a - c.scattering[i]);
    }
    return c;
}

plexo::any_map fog_parameters(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    plexo::any_map scene;
    if (graph)
        try_get_param(graph->get_params(), sp::_scene_, scene);
    return scenix::merge(fog_defaults(), scene);
}

scenix::path_node_set_t build_fog_nodes(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& scene_params)
{
    const plexo::any_map p = scenix::merge(fog_defaults(), scene_params);
    const float start = float_or_zero(p, sp::_fog_start_);
    const float end = float_or_zero(p, sp::_fog_end_);
    const float density = float_or_zero(p, sp::_fog_density_);
    const float albedo = float_or_zero(p, sp::_fog_albedo_);
    const float hg = float_or_zero(p, sp::_fog_hg_coefficient_);
    vec3f colour(1.0f, 1.0f, 1.0f);
    try_get_param(p, sp::_fog_color_, colour);
    // The comparisons are negated so that NaN parameters also give no fog.
    if (!(start < end) || !(density > 0.0f))
        return {};

    const scenix::path_t transform_path = scenix::child_path(graph->get_root_path(), transform_name);
    const auto transform = scenix::create_transform_path_node_at(
        graph, transform_path, {{sp::_name_, std::string(transform_name)}, {sp::_behavior_, sp::_center_on_camera_}}, {},
        2, 0, 0);
    const fog_coefficients_t c = fog_coefficients(density, colour, albedo);
    const plexo::any_map medium = scenix::make_uniform_medium(2, 1.0f, c.absorption, c.scattering, hg);

    scenix::path_node_set_t nodes{transform};
    // Example: start 0 and end 1000 give only the transform and "Fog End". The returned set always
    // includes the transform alongside the spheres.
    if (start > least_start)
        nodes.insert(fog_sphere(graph, transform_path, start_name, start, vec3f(1.0f, 0.0f, 0.0f), medium));
    nodes.insert(fog_sphere(graph, transform_path, end_name, end, vec3f(0.0f, 0.0f, 1.0f), medium));
    return nodes;
}

scenix::path_node_set_t find_fog_nodes(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    scenix::path_node_set_t found;
    if (!graph)
        return found;
    const scenix::path_t transform = scenix::child_path(graph->get_root_path(), transform_name);
    // Only the nodes found are added, so a partial fog object yields just the nodes that remain.
    for (const scenix::path_t& p :
         {transform, scenix::child_path(transform, start_name), scenix::child_path(transform, end_name)})
        if (const auto node = scenix::find_path_node(graph, p))
            found.insert(node);
    return found;
}

} // namespace app
