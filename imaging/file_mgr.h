#pragma once

// Opening image files. Names are UTF-8 and go to fopen unchanged (the platform's file
// functions take UTF-8); the handle is shared and closed by its last holder.

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace gilext {

// Opens `name` with `mode`; throws "file_mgr: failed to open file" when it cannot be opened.
boost::shared_ptr<FILE> file_mgr(const char* name, const char* mode);

// Reads exactly `size` bytes; false on a short read.
bool read_exact(FILE* file, void* data, std::size_t size);

// Bytes from the current position to the end of the file, or 0 when that is unknown
// (the file is not seekable). Readers check every size against it before allocating.
std::uint64_t remaining_bytes(FILE* file);

// Reads everything from the current position to the end of the file, at most `limit`
// bytes; false when the file holds more than `limit` bytes or a read fails.
bool read_rest(FILE* file, std::vector<unsigned char>& out, std::uint64_t limit);

} // namespace gilext
