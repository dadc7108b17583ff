/*
 * Reads and writes the asset file stream. The writer moves the chosen path node's subtree under
 * asset_path(info), encodes it without scene settings, then writes the magic, a version word, the
 * information map and the checked graph record, in that order. read_asset_info checks the 8-byte
 * head and reads the map, leaving the stream at the graph record, where read_asset_stream
 * continues. Both sides derive the asset's path from the same information map, so the stored name
 * decides where the reader looks for the asset's node.
 */
#include "scenix/asset_file.h"

#include "asset_file_detail.h"
#include "graph_codec.h"
#include "scenix/params.h"

#include "plexo/any_map_io.h"
#include "plexo/value_reader.h"
#include "plexo/value_writer.h"

#include <array>
#include <istream>
#include <ostream>
#include <stdexcept>

namespace scenix {

namespace {

constexpr std::array<char, 4> magic{'L', 'X', 'A', '\0'};
constexpr std::uint32_t format_version = 1;

const plexo::ustring asset_top("asset");

// Every read-side failure goes through here, so callers see one std::runtime_error type with the
// "invalid asset file: " prefix.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("invalid asset file: " + what); }

void check(std::ostream& out)
{
    if (!out)
        throw std::runtime_error("cannot write the asset file");
}

} // namespace

namespace detail {

// The name comes from `_name_` only when it holds a non-empty std::string or ustring; any other
// type, empty text or a missing key gives "Asset". `_name_` = "Chair" yields { "asset", "Chair" }.
path_t asset_path(const any_map& info)
{
    std::string name = "Asset";
    if (const auto it = info.find(params::_name_); it != info.end()) {
        if (const auto* s = boost::any_cast<std::string>(&it->second); s && !s->empty())
            name = *s;
        else if (const auto* u = boost::any_cast<plexo::ustring>(&it->second); u && !u->empty())
            name = u->string();
    }
    return {asset_top, plexo::ustring(name)};
}

void write_asset_stream(std::ostream& out, const any_map& info, const plexo::iptr<i_scenix_t>& graph, const path_node_ptr& top,
                        const map_filter_t& filter)
{
    if (!graph || !top)
        throw std::invalid_argument("write_asset_stream: null graph or path node");
    const path_t to = asset_path(info);
    std::vector<placed_path_node_t> nodes;
    // Each member's path loses top's own prefix and gets `to` in front: with top at { "scene", "a"
    // } and name "Chair", { "scene", "a", "b" } becomes { "asset", "Chair", "b" }.
    for (const auto& n : graph->get_path_nodes()->subtree(top->get_path())) {
        path_t path = to;
        path.insert(path.end(), n->get_path().begin() + std::ptrdiff_t(top->get_path().size()), n->get_path().end());
        nodes.emplace_back(std::move(path), n);
    }
    // With an empty subtree, top alone is written at `to`, so the file still holds the node
    // read_asset_stream looks for.
    if (nodes.empty())
        nodes.emplace_back(to, top);
    encode_options_t options;
    options.filter = filter;
    // An asset carries no scene settings (background and the rest) of the scene it came from.
    const auto bytes = encode_graph(nullptr, {}, std::move(nodes), options);

    // The head is 8 bytes: 4 of magic, then the version word, which read_asset_info takes from
    // bytes 4 to 7.
    out.write(magic.data(), magic.size());
    plexo::value_writer_t version;
    version.put(format_version);
    out.write(reinterpret_cast<const char*>(version.bytes().data()), std::streamsize(version.bytes().size()));
    plexo::write(out, info);
    write_checked([&](const void* data, std::size_t size) { out.write(static_cast<const char*>(data), std::streamsize(size)); }, bytes);
    // The stream state is checked once, after every write, so a failure anywhere in the sequence
    // is reported here.
    check(out);
}

} // namespace detail

void write_asset_stream(std::ostream& out, const any_map& info, const plexo::iptr<i_scenix_t>& graph, const path_node_ptr& top)
{
    detail::write_asset_stream(out, info, graph, top, {});
}

any_map read_asset_info(std::istream& in)
{
    std::array<char, 8> head{};
    // A stream shorter than 8 bytes fails here, before the magic is compared.
    if (!in.read(head.data(), head.size()))
        fail("the file ends inside its head");
    if (!std::equal(magic.begin(), magic.end(), head.begin()))
        fail("not an asset file");
    plexo::value_reader_t r(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(head.data()) + 4, 4));
    if (const auto version = r.get<std::uint32_t>(); version != format_version)
        fail("format version " + std::to_string(version) + " is not supported");
    any_map info;
    // plexo::read consumes exactly the map, so read_asset_stream can read the graph record next
    // from the same stream.
    plexo::read(in, info);
    return info;
}

loaded_asset_t read_asset_stream(std::istream& in, const std::filesystem::path& file)
{
    const any_map info = read_asset_info(in);
    const auto bytes = detail::read_checked([&](void* data, std::size_t size) {
        in.read(static_cast<char*>(data), std::streamsize(size));
        // The callback reports the bytes actually read, so read_checked sees a cut stream as a
        // short read.
        return std::size_t(in.gcount());
    });
    loaded_asset_t loaded;
    loaded.graph = create_scenix();
    loaded.graph->init();
    const auto folder = file.parent_path();
    // A bare file name such as "Chair.lxa" has no parent folder, so "." stands in as the folder
    // that file paths are confined to.
    detail::decode_graph(bytes, *loaded.graph, {folder.empty() ? std::filesystem::path(".") : folder, file});
    loaded.graph->set_base_folder(folder);
    loaded.path_node = loaded.graph->get_path_nodes()->find(detail::asset_path(info));
    // A graph without a node at asset_path(info), or with an empty path node there, is treated as
    // damaged.
    if (!loaded.path_node || !loaded.path_node->get_node())
        fail("the asset's own node is missing");
    loaded.node = loaded.path_node->get_node();
    return loaded;
}

} // namespace scenix
