#pragma once

// One emitter as the scene collects it for light sampling, and the scene's table that maps
// a hit surface (instance, shape, primitive) back to its emitter. An emitter's index is its
// position in the scene's record vector; the light BVH refers to emitters by that index.
//
// (A shape hands its emitting primitives to its instance as emitter_primitive_t; the
// instance turns them into these records.)

#include "vorta_ns.h"

#include "lights/emission_info.h"
#include "simd/float4.h"

#include <cstdint>
#include <span>
#include <vector>

namespace VORTA_NS {

enum emitter_kind : std::int32_t {
    emitter_unoriented = 0,  // point light, or a surface primitive without a normal (sphere)
    emitter_oriented = 2,    // one face of an emissive triangle or plane
    emitter_environment = 3, // never in the scene's list
};

// Bit 31 of `primitive` marks the record of a primitive's back face.
constexpr std::uint32_t back_face_bit = 0x80000000u;

struct emitter_record_t {
    std::int32_t kind = emitter_unoriented;
    simd::float4 bounds_min;
    simd::float4 bounds_max;
    simd::float4 axis; // unit emission axis; zero for an emitter without orientation
    float theta_o = 0; // half-angle of the cone around axis holding every normal
    float theta_e = 0; // spread of the emission about each normal
    float power = 0;   // scalar power for importance
    std::int32_t instance = 0;
    std::int32_t shape = 0;
    std::uint32_t primitive = 0;
    simd::float4 corner0, corner1, corner2; // a triangle's world-space corners, else zero
};

// The record of one face of an emitting surface primitive: kind 2 with the normalised
// normal as axis when the normal is non-zero, kind 0 with a zero axis otherwise; θo = 0,
// θe = π/2. A plane's normal comes scaled by its transform; it is normalised here.
emitter_record_t make_surface_emitter(const simd::float4& lower, const simd::float4& upper, const simd::float4& normal,
                                      float power, std::int32_t shape, std::uint32_t primitive, const simd::float4& p0,
                                      const simd::float4& p1, const simd::float4& p2) noexcept;

// The light BVH's view of an emitter. Beyond copying bounds, cone and power it makes the
// record safe to cluster: a power that is not a positive number counts as 0, a non-zero
// axis is normalised, and an emitter without orientation gets the full-sphere cone (axis
// +z, θo = π) so that no cluster it joins can hide it behind an oriented cone.
emission_info_t make_emission_info(const emitter_record_t& record) noexcept;

// Finding the emitter of a hit. The table holds one entry per emitter record and one
// entry {0, 0, 0, -1} for the environment, sorted by (instance, shape, primitive), each
// compared as an unsigned 32-bit number.
struct emitter_lookup_t {
    std::uint32_t primitive; // with back_face_bit for a back face
    std::uint32_t shape;
    std::uint32_t instance;
    std::int32_t emitter; // index in the record vector, -1 for the environment
};

std::vector<emitter_lookup_t> make_emitter_lookup(std::span<const emitter_record_t> records);

// The entry whose (instance, shape, primitive) equal the key, or table.end() (binary
// search over the sorted table).
std::span<const emitter_lookup_t>::iterator find_emitter(std::span<const emitter_lookup_t> table,
                                                         std::uint32_t primitive, std::uint32_t shape,
                                                         std::uint32_t instance) noexcept;

} // namespace VORTA_NS
