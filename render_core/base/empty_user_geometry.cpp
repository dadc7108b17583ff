/*
 * Builds a placeholder Embree user geometry with zero primitives, whose callbacks report no bounds
 * and no hits.
 */
#include "base/empty_user_geometry.h"

namespace VORTA_NS {

namespace {

void empty_bounds(const RTCBoundsFunctionArguments* args)
{
    // This is the largest finite float. A lower corner above the upper corner gives an inverted,
    // empty box that no ray can enter.
    constexpr float big = 3.40282347e38f;
    RTCBounds* b = args->bounds_o;
    b->lower_x = b->lower_y = b->lower_z = big;
    b->upper_x = b->upper_y = b->upper_z = -big;
}

void no_intersection(const RTCIntersectFunctionNArguments*) {}
void no_occlusion(const RTCOccludedFunctionNArguments*) {}

} // namespace

RTCGeometry make_empty_user_geometry(RTCDevice device)
{
    // Gives nullptr when Embree cannot create the geometry.
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    if (!g)
        return nullptr;
    rtcSetGeometryUserPrimitiveCount(g, 0);
    rtcSetGeometryBoundsFunction(g, empty_bounds, nullptr);
    rtcSetGeometryIntersectFunction(g, no_intersection);
    rtcSetGeometryOccludedFunction(g, no_occlusion);
    rtcCommitGeometry(g);
    return g;
}

} // namespace VORTA_NS
