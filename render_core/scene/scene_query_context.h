#pragma once

// The query context of the scene's ray queries and the packet widths of its array
// queries.

#include "vorta_ns.h"

#include "rtc/embree.h"

#include <cstddef>

namespace VORTA_NS {

struct i_scene_t;

// Embree's query context (one instance level), then the scene that filters find through
// it, then the filter function the query runs with. Integrators may append their own
// fields after these three.
struct scene_query_context_t {
    RTCRayQueryContext context;
    const i_scene_t* scene = nullptr;
    RTCFilterFunctionN filter = nullptr;
};

// Rejects candidate hits on geometries whose instance flag has bit 0 set (invisible).
// The closest-hit queries run with it; it reaches the scene through the context.
void filter_invisible(const RTCFilterFunctionNArguments* args);

// How an array of rays is traced: as many packets of 16 as fit, then of the rest packets
// of 8, then of 4, then the last rays one by one.
struct ray_packets_t {
    std::size_t of16 = 0, of8 = 0, of4 = 0, single = 0;
};

constexpr ray_packets_t split_into_packets(std::size_t count) noexcept
{
    ray_packets_t p;
    p.of16 = count / 16;
    count %= 16;
    p.of8 = count / 8;
    count %= 8;
    p.of4 = count / 4;
    p.single = count % 4;
    return p;
}

// Where a ray from `origin` along the unit `direction` leaves (or first meets) the sphere
// (center, radius) within [tnear, tfar]: tfar becomes the nearer root in range, else the
// farther one in range; unchanged when neither root is in range or the ray misses.
void clip_to_sphere(const float center[3], float radius, const float origin[3], const float direction[3], float tnear,
                    float& tfar) noexcept;

} // namespace VORTA_NS
