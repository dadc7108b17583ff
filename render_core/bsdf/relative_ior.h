#pragma once

// The relative index of refraction at a hit: the index of the medium the path is in over
// the index of the medium beyond the surface. The path's medium stack supplies its current
// entry (the highest precedence among the media the path is inside) and the entry below.

#include "vorta_ns.h"

#include "base/path_media.h"

namespace VORTA_NS {

struct path_context_t;

// eta < 1 entering a denser medium, > 1 leaving one, 1 where the surface separates media of
// equal index or is passed by precedence (a medium of lower or equal precedence than the
// current one does not change the medium across the surface). An index that is not a
// positive finite number counts as 1.
float relative_ior(const path_context_t& ctx, const medium_entry_t& current, i_medium_t* below, i_medium_t* hit_medium);

} // namespace VORTA_NS
