#pragma once

// A shape group: the shapes of one geometry set in one Embree scene, so that equal
// geometry is built once and instanced. Embree geometry ids inside the group equal the
// shapes' indices.

#include "vorta_ns.h"

#include "base/surface_record.h"
#include "plexo/unknown.h"
#include "rtc/embree.h"
#include "shapes/i_shape.h"

#include <cstdint>
#include <vector>

namespace VORTA_NS {

using shape_list = std::vector<plexo::iptr<i_shape_t>>;

struct i_shape_group_t : plexo::i_unknown_t {
    // The shapes in geometry order; an entry may be empty.
    virtual const shape_list& get_shapes() = 0;
    // The record of a hit (object space) on the shape whose index is the hit's geometry id.
    virtual void fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) = 0;
    // Bytes of the shapes' geometry arrays.
    virtual std::uint64_t memory_size() = 0;
};

} // namespace VORTA_NS
