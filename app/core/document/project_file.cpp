/*
 * Writes and reads project files. A project is an eight-byte header (four magic bytes, then a
 * little-endian version) followed, through a scenix serializer, by the document settings map and
 * then the scene graph as one serialized object. open_project checks the magic and returns the
 * stream positioned after the header. read_project reads the same two parts in the same order with
 * the version its caller supplies, then clamps each camera's current scene into range.
 */
#include "app/core/document/project_file.h"

#include "app/core/document/unrecognized_format.h"

#include "scenix/camera_scenes.h"
#include "scenix/params.h"
#include "scenix/scenix_serializer.h"
#include "scenix/values.h"

#include "plexo/any_map_io.h"
#include "plexo/basic_istream.h"
#include "plexo/basic_ostream.h"
#include "plexo/serializer.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace app {

namespace {

constexpr std::size_t header_size = 8;
constexpr std::array<char, 4> magic = {'l', 'x', 'p', '\0'};

std::array<char, header_size> encode_header(int version)
{
    std::array<char, header_size> bytes{};
    std::memcpy(bytes.data(), magic.data(), magic.size());
    // Version 3 becomes bytes 03 00 00 00, least significant first whatever the host byte order. A
    // negative int is stored as its two's-complement bits.
    const auto v = static_cast<std::uint32_t>(version);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// A camera whose stored scene lies outside its scene list (a hand-edited or foreign project)
// starts at the nearest scene: that scene's time is read whenever the camera becomes the
// current one, and an index outside the list has none.
void clamp_current_scenes(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    const auto nodes = graph->get_path_nodes();
    if (!nodes)
        return;
    for (const scenix::path_node_ptr& node : *nodes) {
        const int scenes = scenix::camera_scene_count(node);
        // Skipping cameras with no scenes keeps the clamp bounds valid, since std::clamp needs 0
        // <= scenes - 1.
        if (scenes < 1)
            continue;
        const int stored = scenix::camera_current_scene(node);
        // With 3 scenes, a stored 5 becomes 2 and a stored -1 becomes 0.
        const int kept = std::clamp(stored, 0, scenes - 1);
        if (kept == stored)
            continue;
        const scenix::map_ptr local = node->get_local_params();
        // Only the current-scene entry is replaced; merging over the existing local map keeps
        // every other entry.
        node->set_local_params(graph->make_params(
            scenix::merge(local ? local->get() : plexo::any_map{}, plexo::any_map{{scenix::params::_current_scene_, kept}})));
    }
}

} // namespace

std::string write_project(const plexo::any_map& settings, const plexo::iptr<scenix::i_scenix_t>& graph,
                          const plexo::iptr<scenix::i_asset_manager_t>& asset_manager, int version)
{
    auto bytes = boost::make_shared<std::ostringstream>(std::ios::out | std::ios::binary);
    plexo::iptr<plexo::i_ostream_t> stream;
    plexo::basic_ostream_t::create(nullptr, bytes, plexo::iid_ostream, stream.out());
    const auto header = encode_header(version);
    stream->write(header.data(), header.size());

    // Settings must be serialized before the graph object, because read_project reads them back in
    // that order.
    const auto serializer = scenix::create_scenix_serializer(stream, version, asset_manager);
    plexo::serialize(settings, serializer);
    plexo::iptr<plexo::i_serializable_t> object;
    // A graph that is present must support serialization. Without one, write_object is given a
    // null pointer.
    if (graph) {
        object = plexo::iptr<plexo::i_serializable_t>::query(graph, plexo::iid_serializable);
        if (!object)
            throw std::runtime_error("object is not serializable");
    }
    serializer->write_object(object);
    // The flush comes before taking the string, so anything the stream object still holds reaches
    // the ostringstream.
    stream->flush();
    return bytes->str();
}

plexo::iptr<plexo::i_istream_t> open_project(const boost::filesystem::path& file)
{
    auto in = boost::make_shared<std::ifstream>(file.string(), std::ios::in | std::ios::binary);
    if (!in->is_open())
        throw std::runtime_error("Can't open file!");
    plexo::iptr<plexo::i_istream_t> stream;
    plexo::basic_istream_t::create(nullptr, in, plexo::iid_istream, stream.out());

    // The whole header must be there: a file cut inside it is no project either.
    std::array<char, header_size> header{};
    // Only the magic bytes are compared. The version bytes are consumed but not decoded here.
    if (stream->read(header.data(), header.size()) != header.size() || std::memcmp(header.data(), magic.data(), magic.size()) != 0)
        throw core::unrecognized_format();
    return stream;
}

void read_project(const plexo::iptr<plexo::i_istream_t>& stream, const plexo::iptr<plexo::i_object_factory_t>& factory, int version,
                  const plexo::iptr<scenix::i_asset_manager_t>& asset_manager, plexo::any_map& settings,
                  plexo::iptr<scenix::i_scenix_t>& graph)
{
    const auto serializer = scenix::create_scenix_serializer(stream, factory, version, asset_manager);
    plexo::any_map read_settings;
    plexo::deserialize(read_settings, serializer);
    // Anything other than a scene graph, including a null object, is rejected.
    const auto object = serializer->read_object();
    auto read_graph = plexo::iptr<scenix::i_scenix_t>::query(object, scenix::iid_scenix);
    if (!read_graph)
        throw std::runtime_error("The project holds no scene graph");
    clamp_current_scenes(read_graph);
    // The outputs are assigned only after every read has succeeded, so if any step throws, the
    // caller's settings and graph are left untouched.
    settings = std::move(read_settings);
    graph = std::move(read_graph);
}

} // namespace app
