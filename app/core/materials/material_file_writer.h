#pragma once

// Writing material files: the 8-byte header ("lxm", a zero byte, the format version as a
// 32-bit little-endian integer) followed by the material's parameter map. A material file
// is either complete or absent: it is written beside its target and renamed into place.

#include "plexo/any_map.h"

#include <boost/filesystem/path.hpp>

#include <array>
#include <iosfwd>

namespace app {

// The extension of material files, with its dot.
inline constexpr const char* material_extension = ".lxm";
// The first bytes of every material file: the format's tag and its version.
inline constexpr std::array<char, 8> material_file_header{'l', 'x', 'm', '\0', 1, 0, 0, 0};

// Writes the header and `material` to `out` (opened for binary output by the caller) and
// flushes it. Throws std::runtime_error when the stream fails, so a full disk never
// leaves a short file behind a success.
void write_material(std::ostream& out, const plexo::any_map& material);

// Makes `file` hold `material`: the bytes go to a temporary file in the same folder,
// which is flushed and renamed over `file`. Throws std::runtime_error naming the file
// when anything fails; then `file` is as it was (absent or with its former contents) and
// no temporary file is left.
void write_material_file(const boost::filesystem::path& file, const plexo::any_map& material);

} // namespace app
