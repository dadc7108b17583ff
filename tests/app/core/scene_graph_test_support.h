#pragma once

// Small scene graphs for the tests of the scene edits, the camera operations and the
// picking: boxes, assets, asset groups and a camera, each added to the graph at once.

#include "scenix/asset.h"
#include "scenix/factory.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <initializer_list>
#include <string>

namespace graph_test {

namespace sp = scenix::params;
using scenix::math::vec2f;
using scenix::math::vec3f;

inline scenix::path_t path(std::initializer_list<const char*> names)
{
    scenix::path_t p;
    for (const char* n : names)
        p.emplace_back(n);
    return p;
}

// The axis-aligned box [lo, hi] as 12 outward-facing triangles.
inline plexo::iptr<scenix::i_geometry_t> box_geometry(const vec3f& lo, const vec3f& hi)
{
    std::vector<scenix::math::vec3fa> positions;
    for (int i = 0; i < 8; ++i)
        positions.push_back({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
    std::vector<std::uint32_t> indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                          2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return scenix::create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}), std::move(positions), {},
                               std::move(indices), {}, {}, {});
}

inline scenix::path_node_ptr add(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& place)
{
    graph->add_path_nodes({place});
    return place;
}

// A geometry instance of the box [lo, hi] named after its last path element.
inline scenix::path_node_ptr add_box(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& at, const vec3f& lo = {-1.f, -1.f, -1.f},
                                     const vec3f& hi = {1.f, 1.f, 1.f}, const plexo::any_map& material = {})
{
    return add(graph, scenix::create_geometry_instance_path_node(graph, at, box_geometry(lo, hi), {{sp::_name_, at.back().string()}},
                                                                 material));
}

// An asset (a model asset when `model`) placed by `matrix`, named after its path element.
inline scenix::path_node_ptr add_asset(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& at, const scenix::matrix_t& matrix = {},
                                       bool model = false)
{
    const auto node = scenix::create_asset_node(graph->make_params({{sp::_name_, at.back().string()}}), 1, 0, 0, {}, {}, matrix, model);
    return add(graph, graph->make_path_node(at, node));
}

inline scenix::path_node_ptr add_group(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& at, const scenix::matrix_t& matrix = {})
{
    const auto node = scenix::create_asset_group(graph->make_params({{sp::_name_, at.back().string()}}), matrix);
    return add(graph, graph->make_path_node(at, node));
}

// The camera of a new document: "Perspective" under "Perspective Transform", placed by
// `transform` (a look-at from (500, 500, 500) at the origin by default).
inline scenix::path_t add_camera(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& lens = {},
                                 plexo::any_map transform = {})
{
    if (transform.empty())
        transform = {{sp::_xform_type_, sp::_lookat_},
                     {sp::_eye_, vec3f(500.f, 500.f, 500.f)},
                     {sp::_target_, vec3f(0.f, 0.f, 0.f)},
                     {sp::_up_, vec3f(0.f, 0.f, 1.f)}};
    plexo::any_map params = {{sp::_name_, std::string("Perspective")}, {sp::_type_, sp::_perspective_}, {sp::_fov_, 30.f},
                             {sp::_center_, vec2f(0.f, 0.f)}, {sp::_scale_, 1.f}};
    for (const auto& [key, value] : lens)
        params[key] = value;
    const auto holder = scenix::create_transform_path_node(graph, graph->get_root_path(),
                                                           {{sp::_name_, std::string("Perspective Transform")}}, transform, 0, 1, 0);
    const auto camera = scenix::create_camera_path_node(graph, holder->get_path(), params, {});
    graph->add_path_nodes({holder, camera});
    graph->set_current_camera_path(holder->get_path());
    return holder->get_path();
}

} // namespace graph_test
