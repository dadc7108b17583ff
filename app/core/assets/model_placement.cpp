/*
 * Imports a model file and adds its asset's path nodes under the root in one add_path_nodes call.
 * It returns false before any change when the graph is null or the import gives no asset.
 */
#include "app/core/assets/model_placement.h"

#include "scenix/factory.h"
#include "scenix/import.h"

namespace app {

bool add_model_to_scene(const plexo::iptr<scenix::i_scenix_t>& graph, const boost::filesystem::path& file,
                        const scenix::import_progress_t& progress, std::string* reason)
{
    if (!graph)
        return false;
    // This receives the importer's count, which nothing here reads.
    std::uint64_t made_up_meshes = 0;
    const auto asset = scenix::import_asset(graph, std::filesystem::path(file.native()), progress, made_up_meshes, {}, reason);
    if (!asset)
        return false;
    const scenix::path_t top = graph->make_unique_child_path(graph->get_root_path(), plexo::ustring(file.stem().string()));
    scenix::path_node_set_t nodes{graph->make_path_node(top, plexo::iptr<scenix::i_node_t>::query(asset, scenix::iid_node))};
    scenix::make_path_nodes(graph, top, asset, nodes);
    graph->add_path_nodes(nodes);
    return true;
}

} // namespace app
