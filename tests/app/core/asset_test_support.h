#pragma once

// Shared pieces of the import, asset-saving and package tests: model files written by the
// tests (OBJ, PLY, COLLADA text), an application controller with the build's render device
// and an asset manager over the build's resources, a progress dialog that records and can
// cancel, and a model imported as a named asset of a graph.

#include "app/core/application/app_manager.h"
#include "app/core/geometry/scene_bounds.h"
#include "app/core/jobs/job_progress.h"

#include "app/core/core_test_support.h"
#include "app/core/document_test_support.h"
#include "support/files_below.h"

#include "scenix/factory.h"
#include "scenix/import.h"
#include "scenix/asset_params.h"
#include "scenix/params.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace asset_test {

namespace fs = boost::filesystem;

inline fs::path resource_folder()
{
    return fs::canonical(fs::path(LUMIVEX_BIN_DIR) / ".." / "res");
}

// A cube of side 2 about (cx, 0, 0).
inline std::string cube_obj(float cx = 0.0f)
{
    std::string text = "o Cube\n";
    for (int i = 0; i < 8; ++i)
        text += "v " + std::to_string(cx + (i & 1 ? 1.0f : -1.0f)) + " " + (i & 2 ? "1" : "-1") + " " + (i & 4 ? "1" : "-1") + "\n";
    text += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return text;
}

inline const char* tetrahedron_ply()
{
    return "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
           "element face 4\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";
}

inline const char* triangle_dae()
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Z_UP</up_axis></asset>
  <library_geometries>
    <geometry id="tri" name="tri">
      <mesh>
        <source id="tri-pos">
          <float_array id="tri-pos-array" count="9">0 0 0 2 0 0 0 2 0</float_array>
          <technique_common>
            <accessor source="#tri-pos-array" count="3" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
        <triangles count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <node id="tri-node" name="tri"><instance_geometry url="#tri"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";
}

// Records every report; cancels from the report that `cancel_when` picks on.
class recording_dialog_t : public app::job_progress_t {
public:
    bool update(std::int64_t value, const std::string& message) override
    {
        std::lock_guard lock(m_mutex);
        reports.emplace_back(value, message);
        if (!cancelled && cancel_when && cancel_when(value, message))
            cancelled = true;
        return !cancelled;
    }
    bool is_cancelled() const override
    {
        std::lock_guard lock(m_mutex);
        return cancelled;
    }
    std::pair<std::int64_t, std::string> last() const
    {
        std::lock_guard lock(m_mutex);
        return reports.empty() ? std::pair<std::int64_t, std::string>{-1, ""} : reports.back();
    }

    std::vector<std::pair<std::int64_t, std::string>> reports;
    std::function<bool(std::int64_t, const std::string&)> cancel_when;
    bool cancelled = false;

private:
    mutable std::mutex m_mutex;
};

// A graph as the program sets one up, finding the build's resources.
inline plexo::iptr<scenix::i_scenix_t> make_graph()
{
    auto graph = scenix::create_scenix();
    graph->init();
    graph->set_base_folders({resource_folder().native()});
    return graph;
}

// An application controller with the render device and an asset manager, no windows.
class controller_t {
public:
    controller_t()
    {
        manager.folders.base_folders = {resource_folder()};
        manager.device = document_test::real_device();
        manager.asset_manager = scenix::create_asset_manager(nullptr, {resource_folder().native()}, {}, {});
        manager.scene_graph = make_graph();
    }
    app::app_manager_t manager{nullptr};
};

// `file` imported into `graph` as the asset "name" at a fresh top-level path, with its
// content; returns the asset's path node.
inline scenix::path_node_ptr add_model_asset(const plexo::iptr<scenix::i_scenix_t>& graph, const fs::path& file, const std::string& name)
{
    std::uint64_t count = 0;
    const auto asset = scenix::load_model(file.native(), {}, count, {});
    const auto path = graph->make_unique_child_path(graph->get_root_path(), "a1");
    const auto node = plexo::iptr<scenix::i_node_t>::query(asset, scenix::iid_node);
    const auto top = graph->make_path_node(path, node, graph->make_params({{scenix::params::_name_, name}}), nullptr, nullptr);
    scenix::path_node_set_t content{top};
    scenix::make_path_nodes(graph, path, asset, content);
    graph->add_path_nodes(content);
    return top;
}

inline scenix::box_t bounds_of(const scenix::path_index_t& nodes)
{
    scenix::box_t box;
    app::compute_bounds_of_children(nodes, true, -1, box);
    return box;
}

using test_support::files_below;

} // namespace asset_test
