#pragma once

// Pieces of the scatter tests: quads as surfaces, a small box saved as an asset file, and
// the surfaces graph made from chosen quads.

#include "app/core/scatter/asset_from_geometry.h"

#include "app/core/scene_graph_test_support.h"

#include "scenix/asset_manager.h"
#include "scenix/factory.h"
#include "scenix/jpeg.h"
#include "scenix/params.h"

#include <filesystem>
#include <string>
#include <vector>

namespace scatter_test {

using namespace graph_test;

// The quad a, b, c, d (counter-clockwise seen from its front) as two triangles.
inline plexo::iptr<scenix::i_geometry_t> quad_geometry(const vec3f& a, const vec3f& b, const vec3f& c, const vec3f& d)
{
    std::vector<scenix::math::vec3fa> positions = {a, b, c, d};
    return scenix::create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}), std::move(positions), {},
                               {0, 1, 2, 0, 2, 3}, {}, {}, {});
}

// A geometry group under the root holding one instance of `geometry`; returns the instance.
inline scenix::path_node_ptr add_surface(const plexo::iptr<scenix::i_scenix_t>& graph, const std::string& name,
                                         const plexo::iptr<scenix::i_geometry_t>& geometry)
{
    const auto holder = scenix::create_transform_path_node(graph, graph->get_root_path(), {{sp::_name_, name + " holder"}}, {}, 1, 0, 0);
    scenix::path_t at = holder->get_path();
    at.emplace_back(name);
    const auto inst = scenix::create_geometry_instance_path_node(graph, at, geometry, {{sp::_name_, name}}, {});
    graph->add_path_nodes({holder, inst});
    return inst;
}

// An axis-aligned quad in the plane z = `z` from (x0, y0) to (x1, y1), facing +z.
inline plexo::iptr<scenix::i_geometry_t> flat_quad(float x0, float y0, float x1, float y1, float z = 0.f)
{
    return quad_geometry({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z});
}

inline plexo::iptr<scenix::i_scenix_t> surfaces_of(const scenix::path_node_set_t& picked)
{
    plexo::iptr<scenix::i_scenix_t> graph;
    std::uint64_t count = 0;
    app::make_asset_from_geometry(graph, picked, count);
    return graph;
}

// Saves a box [-half, half]³ as "<folder>/<name>.lxa" with an 8 × 8 orange thumbnail
// and returns that file.
inline std::filesystem::path save_box_asset(const plexo::iptr<scenix::i_asset_manager_t>& manager, const std::filesystem::path& folder,
                                            const std::string& name, float half = 0.1f)
{
    std::filesystem::create_directories(folder);
    auto graph = scenix::create_scenix();
    graph->init();
    const scenix::path_t top{plexo::ustring(name)};
    const auto box = scenix::create_geometry_instance_path_node(graph, {plexo::ustring(name), plexo::ustring("Box")},
                                                                box_geometry({-half, -half, -half}, {half, half, half}),
                                                                {{sp::_name_, std::string("Box")}}, {});
    const auto asset = scenix::create_asset_path_node(graph, top, {{sp::_name_, name}}, 1, 0, 0, {{{plexo::ustring("Box")}, box->get_node()}},
                                                      {}, {}, {}, {}, {}, scenix::matrix_t{});
    graph->add_path_nodes({asset, box});
    std::set<std::filesystem::path> files;
    scenix::texture_copy_map_t copies;
    const auto thumbnail = [](const plexo::iptr<scenix::i_scenix_t>&, plexo::any_map& info) {
        std::vector<std::uint8_t> orange;
        for (int i = 0; i < 64; ++i)
            orange.insert(orange.end(), {250, 140, 20});
        info[sp::_thumbnail_] = scenix::jpeg_compress({8, 8}, 3, orange.data());
    };
    manager->save(folder, graph, asset, name, plexo::guid_t{}, true, thumbnail, files, copies);
    return folder / (name + ".lxa");
}

} // namespace scatter_test
