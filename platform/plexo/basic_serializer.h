#pragma once

#include "plexo/export.h"
#include "plexo/object_factory.h"
#include "plexo/serializer.h"
#include "plexo/stream.h"

namespace plexo {

// The framework's serializer over a stream component: bytes pass through unchanged,
// an object is its 16-byte class id followed by what its save writes, and the nil id
// stands for no object. A reading serializer recreates objects through its factory.
// Libraries with more to write (assets beside a scene) build on the same layout.
class PLEXO_API basic_serializer_t {
public:
    // Both answer iid_unknown and iid_serializer into *out (whatever *out held is
    // released first) and return true; a non-null `outer` creates nothing and returns
    // false, a null stream throws std::runtime_error.
    static bool create_writer(const iptr<i_unknown_t>& outer, const iptr<i_ostream_t>& stream, int version,
                              const guid_t& iid, void** out);
    // A null factory is allowed; reading an object then throws.
    static bool create_reader(const iptr<i_unknown_t>& outer, const iptr<i_istream_t>& stream,
                              const iptr<i_object_factory_t>& factory, int version, const guid_t& iid,
                              void** out);
};

} // namespace plexo
