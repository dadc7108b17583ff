// Normal-map kernels for float (gray32f, rgb32f, rgba32f) sources, into every destination type,
// over linear and over tiled views.

#include "imaging/normal_map_kernel.h"

namespace gilext {

#define GILEXT_NORMAL_MAP_INSTANTIATE_PAIR(S, D) GILEXT_NORMAL_MAP_LINEAR_PAIR(, S, D) GILEXT_NORMAL_MAP_TILED_PAIR(, S, D)

GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_INSTANTIATE_PAIR, gray32f)
GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_INSTANTIATE_PAIR, rgb32f)
GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_INSTANTIATE_PAIR, rgba32f)

} // namespace gilext
