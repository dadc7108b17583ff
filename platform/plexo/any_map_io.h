#pragma once

#include "plexo/any_map.h"
#include "plexo/export.h"
#include "plexo/serializer.h"

#include <iosfwd>

namespace plexo {

// A property map as one self-delimiting record: the 4 bytes "PXAM", the format version
// (16-bit), 16 reserved bits (0), the data length (64-bit), the data (the map as
// value_writer_t writes it) and the CRC-32 of the data; all numbers little-endian.
// Reading takes exactly one record from the stream's current position.
//
// Writing throws std::runtime_error for a value type the framework cannot write (the
// message names the type and the key) and when the stream fails. Reading throws
// std::runtime_error for a short, damaged or foreign record and leaves `map` as it was;
// on success the read map replaces `map`. Lengths are checked against the data before
// anything is allocated, and the data itself is read in bounded steps, so a hostile
// length costs no more memory than the bytes the stream really holds.
PLEXO_API void write(std::ostream& out, const any_map& map);
PLEXO_API void read(std::istream& in, any_map& map);

// The same record through a serializer's byte operations.
PLEXO_API void serialize(const any_map& map, const iptr<i_serializer_t>& serializer);
PLEXO_API void deserialize(any_map& map, const iptr<i_serializer_t>& serializer);

} // namespace plexo
