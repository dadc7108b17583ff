#pragma once

// One emitting primitive of a shape, in world space. A shape lists these for its
// instance, which spreads the material's emission over them by area and turns them into
// the scene's emitter records (lights/emitter_record.h).

#include "vorta_ns.h"

#include "simd/float4.h"

#include <cstdint>

namespace VORTA_NS {

struct emitter_primitive_t {
    simd::float4 lower, upper; // bounds
    simd::float4 normal;       // unit normal of the front side; zero when it emits in all directions
    float area = 0;
    std::uint32_t prim_id = 0;
    simd::float4 p0, p1, p2; // a triangle's corners; zero for other primitives
};

} // namespace VORTA_NS
