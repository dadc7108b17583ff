#pragma once

// The project file (".lxp"): an 8-byte header (the letters "lxp" and a NUL, then the
// writing program's version as a 32-bit little-endian integer, not examined when
// reading) followed by the scene serializer's stream: the document settings map, then
// the scene graph as one object with the assets it uses.

#include "scenix/asset_manager.h"
#include "scenix/scenix.h"

#include "plexo/any_map.h"
#include "plexo/object_factory.h"
#include "plexo/stream.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace app {

// The whole file as bytes. Throws std::runtime_error "object is not serializable" for a
// graph that cannot be written, and the serializer's errors.
std::string write_project(const plexo::any_map& settings, const plexo::iptr<scenix::i_scenix_t>& graph,
                          const plexo::iptr<scenix::i_asset_manager_t>& asset_manager, int version);

// The file opened and its header checked: the stream stands at the serializer's part.
// Throws std::runtime_error "Can't open file!" and core::unrecognized_format for a file
// shorter than the header or whose magic is not "lxp" and a NUL.
plexo::iptr<plexo::i_istream_t> open_project(const boost::filesystem::path& file);

// Reads the settings map and the scene graph from a stream that open_project made. A
// camera whose stored `_current_scene_` lies outside its scenes reads as the nearest scene.
// Throws std::runtime_error for a cut or damaged body and for an object that is no
// scene graph; `settings` and `graph` are set only on success.
void read_project(const plexo::iptr<plexo::i_istream_t>& stream, const plexo::iptr<plexo::i_object_factory_t>& factory, int version,
                  const plexo::iptr<scenix::i_asset_manager_t>& asset_manager, plexo::any_map& settings,
                  plexo::iptr<scenix::i_scenix_t>& graph);

} // namespace app
