#pragma once

// The part hair_t and procedural_hair_t share: a curve geometry over seven curve arrays
// (see shapes/hair_curves.h), its component plumbing and its hit records. Hair never
// emits light and is never sampled as an emitter: the emitter and sampling operations do
// nothing. The subclass owns or references the arrays and builds the geometry.

#include "vorta_ns.h"

#include "shapes/hair_curves.h"
#include "shapes/rtc_shape.h"

#include "plexo/ustring.h"

#include <cstdint>
#include <vector>

namespace VORTA_NS {

class hair_base_t : public rtc_shape_t {
public:
    // i_shape_t
    void fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) override;
    void add_emitters(const math::affine&, std::vector<emitter_primitive_t>&) override {}
    void sample_solid_angle(const solid_angle_sample_query_t&) override {}
    void pdf_solid_angle(const solid_angle_pdf_query_t&) override {}
    void sample_area(const area_sample_query_t&) override {}
    void pdf_area(const area_pdf_query_t&) override {}
    std::uint64_t memory_size() override { return m_memory_size; }

    // i_rtc_geometry_t (build is the subclass's)
    void release_geometry() override;
    RTCGeometry get_geometry() override { return m_geometry; }
    void commit() override;
    const displacement_context_t* get_displacement_context() override { return &default_displacement_context(); }

    // The `_primitive_type_` name the last build used, and its Embree type (−1 until a
    // build found a curve type).
    const plexo::ustring& curve_type() const noexcept { return m_curve_type; }
    std::int32_t rtc_type() const noexcept { return m_rtc_type; }

    virtual curve_arrays_ref_t curve_arrays() const = 0;

protected:
    explicit hair_base_t(const plexo::iptr<plexo::i_unknown_t>& filter_source) : m_filter_source(filter_source) {}
    ~hair_base_t() override;

    // Makes the curve geometry of m_curve_type over curve_arrays(). An unknown type, or
    // arrays whose indices reach outside them, leaves no geometry (the latter says so on
    // standard output). Embree errors leave as in make_curve_geometry.
    void make_geometry(RTCDevice device, std::uint32_t mask);
    // After running out of memory: error 1 on the device and an empty geometry in place.
    void install_empty_geometry(i_device_t& device);

    plexo::iptr<plexo::i_unknown_t> m_filter_source;
    std::uint64_t m_memory_size = 0;
    RTCGeometry m_geometry = nullptr;
    plexo::ustring m_curve_type;
    std::int32_t m_rtc_type = -1;
};

} // namespace VORTA_NS
