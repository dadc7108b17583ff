#pragma once

#include "vorta_ns.h"

#include "rtc/embree.h"

namespace VORTA_NS {

// A committed Embree user geometry with no primitives, an empty bounding box and no hits:
// what a shape keeps in place of its geometry after its build ran out of memory, so that
// the scene renders without it.
RTCGeometry make_empty_user_geometry(RTCDevice device);

} // namespace VORTA_NS
