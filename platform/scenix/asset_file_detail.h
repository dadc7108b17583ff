#pragma once

// The asset file writer with a filter over the maps it writes. Internal to the library.

#include "graph_codec.h"
#include "scenix/asset_file.h"

namespace scenix::detail {

// Where an asset with this information map sits in its file's graph.
path_t asset_path(const any_map& info);
void write_asset_stream(std::ostream& out, const any_map& info, const plexo::iptr<i_scenix_t>& graph, const path_node_ptr& top,
                        const map_filter_t& filter);

} // namespace scenix::detail
