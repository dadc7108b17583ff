#pragma once

#include "plexo/guid.h"
#include "plexo/unknown.h"

namespace plexo {

// Creates components by class id (iid_object_factory).
struct i_object_factory_t : i_unknown_t {
    // Creates an object of class `clsid` and asks it for `iid` into *out (whatever *out
    // held is released first). False when this factory does not make that class or the
    // new object does not answer `iid`; failures of construction throw.
    virtual bool create_instance(const guid_t& clsid, const iptr<i_unknown_t>& outer, const guid_t& iid,
                                 void** out) = 0;
};

} // namespace plexo
