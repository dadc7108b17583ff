#pragma once

#include "plexo/guid.h"
#include "plexo/unknown.h"

#include <cstddef>

namespace plexo {

struct i_serializer_t;

// An object that a serializer can write and recreate (iid_serializable). The class id
// tells the reading side which class to create through its object factory; `load`
// runs on a freshly created object and reads exactly what `save` wrote.
struct i_serializable_t : i_unknown_t {
    virtual guid_t class_id() = 0;
    virtual void save(i_serializer_t& out) = 0;
    virtual void load(i_serializer_t& in) = 0;
};

// One direction of an object stream (iid_serializer): a writing serializer writes
// bytes and objects, a reading one reads them back in the same order. Calls of the
// other direction throw std::runtime_error.
struct i_serializer_t : i_unknown_t {
    // The format version that the creator asked for; objects may read it to choose
    // their layout.
    virtual int version() = 0;
    virtual void write(const void* data, std::size_t size) = 0;
    // Reads exactly `size` bytes; throws std::runtime_error when the stream ends first.
    virtual void read(void* data, std::size_t size) = 0;
    // Writes the object's class id and its data; a null object writes the nil id.
    virtual void write_object(const iptr<i_serializable_t>& object) = 0;
    // Creates and loads the next object; null when the nil id was written.
    virtual iptr<i_unknown_t> read_object() = 0;
};

} // namespace plexo
