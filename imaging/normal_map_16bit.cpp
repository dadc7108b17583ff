// Normal-map kernels for 16-bit (gray16, rgb16, rgba16) sources, into every destination type,
// over linear and over tiled views.

#include "imaging/normal_map_kernel.h"

namespace gilext {

#define GILEXT_NORMAL_MAP_INSTANTIATE_PAIR(S, D) GILEXT_NORMAL_MAP_LINEAR_PAIR(, S, D) GILEXT_NORMAL_MAP_TILED_PAIR(, S, D)

GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_INSTANTIATE_PAIR, gray16)
GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_INSTANTIATE_PAIR, rgb16)
GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_INSTANTIATE_PAIR, rgba16)

} // namespace gilext
