#pragma once

#include "plexo/unknown.h"

#include <cstddef>

namespace plexo {

// A byte sink as a component (iid_ostream). Not safe for use from several threads.
struct i_ostream_t : i_unknown_t {
    // Writes `size` bytes; throws std::runtime_error when the stream fails.
    virtual void write(const void* data, std::size_t size) = 0;
    virtual void flush() = 0;
};

// A byte source as a component (iid_istream). Not safe for use from several threads.
struct i_istream_t : i_unknown_t {
    // Reads up to `size` bytes and returns how many it read: fewer only at the end of
    // the stream. Throws std::runtime_error when the stream fails otherwise.
    virtual std::size_t read(void* data, std::size_t size) = 0;
};

} // namespace plexo
