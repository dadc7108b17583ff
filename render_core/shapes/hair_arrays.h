#pragma once

// The curve arrays a shape makes itself (procedural hair), each in a 64-byte aligned
// block, in the formats of shapes/hair_curves.h.

#include "vorta_ns.h"

#include "shapes/hair_curves.h"
#include "sys/aligned.h"

namespace VORTA_NS {

struct hair_arrays_t {
    sys::aligned_vector<scenix::math::vec4f> vertices;
    sys::aligned_vector<scenix::math::vec4f> tangents;
    sys::aligned_vector<scenix::math::vec3fa> normals;
    sys::aligned_vector<scenix::math::vec3fa> normal_derivatives;
    sys::aligned_vector<scenix::math::vec2f> curve_uvs;
    sys::aligned_vector<std::uint32_t> indices;
    sys::aligned_vector<std::uint32_t> curve_ids;

    // Empties every array; the capacity stays.
    void clear() noexcept
    {
        vertices.clear();
        tangents.clear();
        normals.clear();
        normal_derivatives.clear();
        curve_uvs.clear();
        indices.clear();
        curve_ids.clear();
    }
    // Empties every array and returns its memory.
    void release() noexcept { *this = hair_arrays_t{}; }

    curve_arrays_ref_t ref() const noexcept
    {
        return {vertices, tangents, normals, normal_derivatives, curve_uvs, indices, curve_ids};
    }
};

} // namespace VORTA_NS
