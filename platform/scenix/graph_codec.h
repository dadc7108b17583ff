#pragma once

// The byte form of a graph's content, shared by scene files and asset files: the graph's
// parameters, its current camera, every node once (kinds and data, nodes they use first)
// and every path node with its three local maps. A library asset becomes a reference
// record. The bytes travel as one checked record (length, data, CRC-32), so damage is
// found before anything is built. Internal to the library.

#include "scenix/asset_manager.h"
#include "scenix/scenix.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace scenix::detail {

// Changes a copy of a map before it is written; `owner` is the node whose map it is
// (null for the graph's own parameters).
using map_filter_t = std::function<void(any_map& map, const plexo::iptr<i_node_t>& owner)>;

struct encode_options_t {
    // Writes library assets as references; null embeds them.
    plexo::iptr<i_asset_manager_t> manager;
    map_filter_t filter;
};

// A path node to write under a path of its own (the path in the file).
using placed_path_node_t = std::pair<path_t, path_node_ptr>;

// The content in path order of the placed path nodes (sorted here).
std::vector<std::uint8_t> encode_graph(const map_ptr& params, const path_t& camera, std::vector<placed_path_node_t> nodes,
                                       const encode_options_t& options);

struct decode_options_t {
    // For asset files: every file path inside is confined to this folder, and every asset
    // node's own `_file_path_` becomes `asset_file`.
    std::filesystem::path confine_folder;
    std::filesystem::path asset_file;
};

// Fills `graph` (which must be empty) from `bytes`; throws std::runtime_error for damaged
// or foreign data, leaving the graph empty.
void decode_graph(std::span<const std::uint8_t> bytes, i_scenix_t& graph, const decode_options_t& options);

// The checked record around the bytes. `read` returns fewer bytes only at the end.
using byte_sink_t = std::function<void(const void*, std::size_t)>;
using byte_source_t = std::function<std::size_t(void*, std::size_t)>;
void write_checked(const byte_sink_t& sink, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_checked(const byte_source_t& source);

// `file` inside `folder`: kept when relative and not climbing out, else its file name;
// the result is `folder` / that, lexically normal.
std::filesystem::path confine(const std::filesystem::path& folder, const std::filesystem::path& file);

// A text value as a path (std::string or plexo::ustring, UTF-8); empty for other types.
std::filesystem::path text_path(const boost::any& value);

} // namespace scenix::detail
