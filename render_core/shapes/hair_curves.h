#pragma once

// What hair shapes share: the seven curve arrays, the table of curve types, the Embree
// curve geometry over the arrays and the surface record of a hit on a curve.
//
// Curve arrays (all contiguous, read by Embree in place while the geometry lives):
//   vertices            x, y, z, radius per control point      vertex buffer, FLOAT4
//   tangents            4 floats per control point (optional)  tangent buffer, FLOAT4
//   normals             3 floats in 16 bytes (optional)        normal buffer, FLOAT3
//   normal derivatives  3 floats in 16 bytes (optional)        normal-derivative buffer, FLOAT3
//   curve uvs           2 floats per curve                     read by the hit record only
//   indices             first control point of each segment    index buffer, UINT
//   curve ids           curve (index into the curve uvs) of each segment

#include "vorta_ns.h"

#include "base/surface_record.h"
#include "rtc/embree.h"

#include "plexo/unknown.h"
#include "plexo/ustring.h"
#include "scenix/vec.h"

#include <cstdint>
#include <span>
#include <string>

namespace VORTA_NS {

struct i_rtc_geometry_t;

struct curve_arrays_ref_t {
    std::span<const scenix::math::vec4f> vertices;
    std::span<const scenix::math::vec4f> tangents;
    std::span<const scenix::math::vec3fa> normals;
    std::span<const scenix::math::vec3fa> normal_derivatives;
    std::span<const scenix::math::vec2f> curve_uvs;
    std::span<const std::uint32_t> indices;
    std::span<const std::uint32_t> curve_ids;
};

// The Embree geometry type named by a `_primitive_type_` value (`_catmull_rom_round_` and
// the other fourteen curve names), or −1 for any other name.
int curve_rtc_type(const plexo::ustring& name);

// Ribbons that face the ray: the five flat types.
bool is_flat_curve(int rtc_type) noexcept;

// Bytes of the arrays: 16 per vertex, tangent, normal and normal derivative, 8 per curve
// uv, 4 per index and per curve id.
std::uint64_t curve_memory_size(const curve_arrays_ref_t& arrays) noexcept;

// The arrays with those the curve type does not read left out: tangents serve the Hermite
// types, normals the normal-oriented ones, normal derivatives the normal-oriented Hermite
// type (Embree refuses a buffer its curve type has no use for).
curve_arrays_ref_t arrays_for_type(int rtc_type, curve_arrays_ref_t arrays) noexcept;

// Why Embree could read outside the arrays with these indices (a segment of the curve type
// reaching past the vertices, or past a non-empty tangent, normal or normal-derivative
// array), or empty when it cannot.
std::string check_curve_arrays(int rtc_type, const curve_arrays_ref_t& arrays);

// A committed curve geometry of `rtc_type` over the arrays (vertices and indices must not
// be empty): user data `self`, filter functions from the query arguments, `mask`, the
// filter functions of `filter_source` when it answers i_rtc_filter_t. The device's error
// is checked after every call: std::bad_alloc for out-of-memory, rtc_error_t otherwise; a
// partly made geometry is released before the exception leaves.
RTCGeometry make_curve_geometry(RTCDevice device, int rtc_type, i_rtc_geometry_t* self, std::uint32_t mask,
                                const plexo::iptr<plexo::i_unknown_t>& filter_source, const curve_arrays_ref_t& arrays);

// The record of a hit on a curve of `geometry`: the normal faces the ray for flat types and
// is the hit's geometric normal otherwise; s is the curve direction made perpendicular to
// it; uv is the hit curve's uv ((0, 0) without curve uvs). Only reads inside the arrays.
void fill_curve_record(RTCGeometry geometry, int rtc_type, const curve_arrays_ref_t& arrays, const RTCRay& ray,
                       const RTCHit& hit, surface_record_t& record);

} // namespace VORTA_NS
