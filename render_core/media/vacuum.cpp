#include "media/vacuum.h"

#include "media/medium_queries.h"

namespace VORTA_NS {

plexo::iptr<i_medium_t> vacuum_t::create(int precedence)
{
    return plexo::iptr<i_medium_t>(static_cast<i_medium_t*>(new vacuum_t(precedence)));
}

float vacuum_t::ior(const path_context_t&) { return 1.0f; }

// Nothing scatters: the outputs stay as the caller set them.
i_phase* vacuum_t::sample(medium_sample_query_t&) { return nullptr; }

void vacuum_t::transmittance(medium_transmittance_query_t& q)
{
    *q.transmittance = rgb_spec(1.0f);
    *q.mean = 1.0f;
}

} // namespace VORTA_NS
