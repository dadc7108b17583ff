#pragma once

#include "vorta_ns.h"

#include "plexo/unknown.h"

namespace VORTA_NS {

struct i_environment_t : plexo::i_unknown_t {
    // The environment's weight in light selection; 0 for an environment without light.
    virtual float get_power() = 0;
};

} // namespace VORTA_NS
