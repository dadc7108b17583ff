#pragma once

// The device as the render core sees it: the Embree device shared by every scene and
// shape of the build, its memory count and the first recorded error.

#include "vorta_ns.h"

#include "plexo/unknown.h"

#include <embree3/rtcore.h>

#include <cstdint>

namespace VORTA_NS {

struct i_device_t : plexo::i_unknown_t {
    virtual RTCDevice get_rtc_device() = 0;
    // Net bytes Embree holds: allocations minus releases so far.
    virtual std::int64_t get_memory_usage() = 0;
    // Keeps `code` only when no error is recorded (the first error wins).
    virtual void record_error(int code) = 0;
    virtual void clear_error() = 0;
};

} // namespace VORTA_NS
