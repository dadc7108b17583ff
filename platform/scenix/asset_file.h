#pragma once

// The asset file (".lxa"): the 4 bytes "LXA" NUL, a 32-bit format version, the information
// map (a plexo property-map record: `_name_`, `_id_`, thumbnails) and the asset's graph as
// a checked record. The information map comes first so that a library browser reads it
// without the geometry. The asset's path node sits at { "asset", name } in the graph.

#include "scenix/asset_manager.h"
#include "scenix/export.h"

#include <filesystem>
#include <iosfwd>

namespace scenix {

// Writes the asset at `top` (a path node of `graph`, with everything below it) as it is:
// file paths inside are written unchanged. The asset manager's save copies textures and
// rewrites their paths first. Throws std::runtime_error when the stream fails.
SCENIX_API void write_asset_stream(std::ostream& out, const any_map& info, const plexo::iptr<i_scenix_t>& graph, const path_node_ptr& top);
// The information map; throws std::runtime_error for a foreign or damaged head.
SCENIX_API any_map read_asset_info(std::istream& in);
// The whole asset as read from `file`'s bytes in `in`: file paths inside are confined to
// `file`'s folder and every asset node's own `_file_path_` becomes `file`. Throws
// std::runtime_error for a foreign, cut or damaged stream.
SCENIX_API loaded_asset_t read_asset_stream(std::istream& in, const std::filesystem::path& file);

} // namespace scenix
