#pragma once

#include "vorta_ns.h"

#include "plexo/unknown.h"

namespace VORTA_NS {

struct path_context_t;
struct medium_sample_query_t;
struct medium_transmittance_query_t;
struct i_phase;

// What fills the inside of a closed surface.
struct i_medium_t : plexo::i_unknown_t {
    virtual float ior(const path_context_t& context) = 0;
    virtual int get_precedence() = 0;
    // Samples a distance along the query's ray; a phase function (in the context's pool)
    // when the sample scatters inside the medium, else null.
    virtual i_phase* sample(medium_sample_query_t& query) = 0;
    // The transmittance of a shadow segment.
    virtual void transmittance(medium_transmittance_query_t& query) = 0;
};

} // namespace VORTA_NS
