#pragma once

// A source of Embree filter functions that a shape installs on its geometry while it
// builds (either function may be null).

#include "vorta_ns.h"

#include "plexo/unknown.h"
#include "rtc/embree.h"

namespace VORTA_NS {

struct i_rtc_filter_t : plexo::i_unknown_t {
    virtual RTCFilterFunctionN intersect_filter() = 0;
    virtual RTCFilterFunctionN occluded_filter() = 0;
};

} // namespace VORTA_NS
