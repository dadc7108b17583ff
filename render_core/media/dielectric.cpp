/*
 * Implements the clear medium. Creation validates the index, ior returns it for any context,
 * sampling yields no phase function, and transmittance is always one.
 */
#include "media/dielectric.h"

#include "media/medium_queries.h"

#include <stdexcept>

namespace VORTA_NS {

plexo::iptr<i_medium_t> dielectric_t::create(int precedence, float ior)
{
    // Written as !(ior > 0) so that NaN is rejected along with zero and negatives.
    if (!(ior > 0.0f) || !std::isfinite(ior))
        throw std::invalid_argument("medium: the index of refraction must be a positive number");
    return plexo::iptr<i_medium_t>(static_cast<i_medium_t*>(new dielectric_t(precedence, ior)));
}

float dielectric_t::ior(const path_context_t&) { return m_ior; }

i_phase* dielectric_t::sample(medium_sample_query_t&) { return nullptr; }

void dielectric_t::transmittance(medium_transmittance_query_t& q)
{
    *q.transmittance = rgb_spec(1.0f);
    *q.mean = 1.0f;
}

} // namespace VORTA_NS
