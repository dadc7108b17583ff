#pragma once

// The keys under which the scene cache keeps shapes and shape groups, shared with the
// scene update, which builds a group's key set from the same lists it hands the cache.

#include "vorta_ns.h"

#include "base/i_displacement.h"

#include "scenix/node.h"

#include <set>
#include <vector>

namespace VORTA_NS {

// One shape: (tessellation, displacement, geometry), ordered by the geometry pointer,
// then the displacement pointer, then the tessellation.
struct shape_key_t {
    float tessellation = 1.0f;
    plexo::iptr<i_vertex_displacement_t> displacement;
    plexo::iptr<scenix::i_geometry_t> geometry;

    friend bool operator<(const shape_key_t& a, const shape_key_t& b) noexcept
    {
        if (a.geometry.get() != b.geometry.get())
            return a.geometry.get() < b.geometry.get();
        if (a.displacement.get() != b.displacement.get())
            return a.displacement.get() < b.displacement.get();
        return a.tessellation < b.tessellation;
    }
    friend bool operator==(const shape_key_t& a, const shape_key_t& b) noexcept
    {
        return a.geometry.get() == b.geometry.get() && a.displacement.get() == b.displacement.get() &&
               a.tessellation == b.tessellation;
    }
};

// A shape group's key: its shapes' keys. Sets compare lexicographically, a shorter
// prefix first.
using shape_key_set = std::set<shape_key_t>;
using geometry_list = std::vector<plexo::iptr<scenix::i_geometry_t>>;

} // namespace VORTA_NS
