// Normal-map kernels for half-float (rgb16f, rgba16f, gray16f) sources, into every destination type,
// over linear and over tiled views.

#include "imaging/normal_map_kernel.h"

namespace gilext {

#define GILEXT_NORMAL_MAP_INSTANTIATE_PAIR(S, D) GILEXT_NORMAL_MAP_LINEAR_PAIR(, S, D) GILEXT_NORMAL_MAP_TILED_PAIR(, S, D)

GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_INSTANTIATE_PAIR, rgb16f)
GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_INSTANTIATE_PAIR, rgba16f)
GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_INSTANTIATE_PAIR, gray16f)

} // namespace gilext
