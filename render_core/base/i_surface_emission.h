#pragma once

#include "vorta_ns.h"

#include "plexo/unknown.h"

namespace VORTA_NS {

struct emission_query_t; // pointers: hit, direction, radiance out, context

struct i_surface_emission_t : plexo::i_unknown_t {
    // A scalar measure of how much the side emits, 0 for none.
    virtual float power() = 0;
    virtual void emit(emission_query_t& query) = 0;
};

} // namespace VORTA_NS
