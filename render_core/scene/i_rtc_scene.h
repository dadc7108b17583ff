#pragma once

// How a shape group's Embree scene is made, handed out, committed and released.

#include "vorta_ns.h"

#include "base/i_device.h"
#include "plexo/unknown.h"
#include "rtc/embree.h"

namespace VORTA_NS {

struct i_rtc_scene_t : plexo::i_unknown_t {
    // (Re)builds the scene on the device's Embree device: every shape with a geometry is
    // attached under its index, then the scene is committed.
    virtual void build(i_device_t& device) = 0;
    virtual void release_scene() = 0;
    // The scene, null before a build.
    virtual RTCScene get_scene() = 0;
    virtual void commit() = 0;
};

} // namespace VORTA_NS
