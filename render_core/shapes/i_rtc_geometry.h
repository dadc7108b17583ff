#pragma once

// How an object's Embree geometry is made, handed out, committed and released. Shapes and
// shape instances answer it; a shape group builds its shapes with it.

#include "vorta_ns.h"

#include "base/i_device.h"
#include "plexo/unknown.h"
#include "rtc/embree.h"
#include "shapes/displacement_context.h"

namespace VORTA_NS {

struct i_rtc_geometry_t : plexo::i_unknown_t {
    // (Re)makes the geometry on the device's Embree device. A geometry that ran out of
    // memory is replaced by an empty one and error 1 is recorded on the device; nothing
    // to build leaves no geometry.
    virtual void build(i_device_t& device) = 0;
    // Releases the geometry, if any.
    virtual void release_geometry() = 0;
    // The geometry, null before a successful build.
    virtual RTCGeometry get_geometry() = 0;
    virtual void commit() = 0;
    virtual const displacement_context_t* get_displacement_context() = 0;
};

} // namespace VORTA_NS
