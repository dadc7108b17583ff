#pragma once

// The displacement and normal-mapping interfaces of the parameter objects.

#include "vorta_ns.h"

#include "plexo/unknown.h"
#include "rtc/embree.h"

namespace VORTA_NS {

struct displacement_query_t;
struct displacement_derivatives_query_t;
struct normal_displacement_query_t;

struct i_vertex_displacement_t : plexo::i_unknown_t {
    virtual void displace(displacement_query_t& query) = 0;
    virtual void displace_derivatives(displacement_derivatives_query_t& query) = 0;
};

struct i_rtc_displacement_t : plexo::i_unknown_t {
    // The Embree displacement callback, or null for no displacement.
    virtual RTCDisplacementFunctionN displacement_function() = 0;
};

struct i_normal_displacement_t : plexo::i_unknown_t {
    virtual void make_frame(normal_displacement_query_t& query) = 0;
};

} // namespace VORTA_NS
