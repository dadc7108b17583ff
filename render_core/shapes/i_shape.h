#pragma once

// What shape groups, shape instances and the light code ask of a shape: hit records,
// emitting primitives, samples and densities. Hits arrive in the shape's object space;
// sampling works in world space under the instance's matrix.

#include "vorta_ns.h"

#include "base/surface_record.h"
#include "math/affine.h"
#include "plexo/unknown.h"
#include "rtc/embree.h"
#include "shapes/emitter_primitive.h"
#include "shapes/shape_queries.h"

#include <cstdint>
#include <vector>

namespace VORTA_NS {

struct i_shape_t : plexo::i_unknown_t {
    // The record of an Embree hit on this shape (ray and hit in object space).
    virtual void fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) = 0;
    // Appends one record per emitting primitive, placed by `matrix` (object to world).
    virtual void add_emitters(const math::affine& matrix, std::vector<emitter_primitive_t>& list) = 0;
    virtual void sample_solid_angle(const solid_angle_sample_query_t& query) = 0;
    virtual void pdf_solid_angle(const solid_angle_pdf_query_t& query) = 0;
    virtual void sample_area(const area_sample_query_t& query) = 0;
    virtual void pdf_area(const area_pdf_query_t& query) = 0;
    // Bytes of the shape's geometry arrays.
    virtual std::uint64_t memory_size() = 0;
};

} // namespace VORTA_NS
