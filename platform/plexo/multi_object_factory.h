#pragma once

#include "plexo/export.h"
#include "plexo/object_factory.h"

#include <set>

namespace plexo {

// One factory made of several: a request goes to each factory of the set in turn until
// one of them creates the object.
class PLEXO_API multi_object_factory_t {
public:
    // Answers iid_unknown and iid_object_factory into *out (whatever *out held is
    // released first); true on success. The set is copied; null entries are skipped. A
    // non-null `outer` creates nothing and returns false.
    static bool create(const iptr<i_unknown_t>& outer, const std::set<iptr<i_object_factory_t>>& factories,
                       const guid_t& iid, void** out);
};

} // namespace plexo
