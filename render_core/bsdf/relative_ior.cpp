/*
 * Computes the relative index at a hit from the media-stack entries and the hit surface's medium.
 */
#include "bsdf/relative_ior.h"

#include "base/i_medium.h"
#include "bsdf/bsdf_math.h"

#include <cmath>

namespace VORTA_NS {

namespace {

// A null medium counts as index 1, and so does a non-finite or non-positive index.
float usable_ior(i_medium_t* m, const path_context_t& ctx)
{
    const float n = m ? m->ior(ctx) : 1.0f;
    return std::isfinite(n) && n > 0.0f ? n : 1.0f;
}

} // namespace

float relative_ior(const path_context_t& ctx, const medium_entry_t& current, i_medium_t* below, i_medium_t* hit_medium)
{
    i_medium_t* other;
    // Otherwise only a hit medium of higher precedence lies beyond; if it does not, the current
    // medium continues and the ratio is 1.
    if (hit_medium == current.medium)
        other = below; // the path leaves the current medium
    else
        other = current.precedence < hit_medium->get_precedence() ? hit_medium : current.medium;
    return usable_ior(current.medium, ctx) * refined_rcp(usable_ior(other, ctx));
}

} // namespace VORTA_NS
