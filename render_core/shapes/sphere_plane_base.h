#pragma once

// What the sphere and the plane share: one Embree user geometry with a single primitive
// whose bounds, intersection and occlusion callbacks the concrete shape provides, the
// references a shape keeps, and the hand-over of candidate hits to the filters.
// The geometry's user data is the shape's i_shape_t pointer.

#include "vorta_ns.h"

#include "base/i_displacement.h"
#include "shapes/rtc_shape.h"

#include "math/affine.h"
#include "simd/float4.h"

#include "plexo/unknown.h"

#include <cstdint>

namespace VORTA_NS {

// The axis-aligned box of the eight corners of [lower, upper] placed by `m`.
struct box_t {
    simd::float4 lower, upper;
};
box_t transform_box(const box_t& box, const math::affine& m) noexcept;

// The area of a unit area element with unit object-space normal n under the linear part L
// of `m`: |det L|·|L⁻ᵀ n|.
float area_scale(const math::matrix3& L, const simd::float4& n) noexcept;

// L⁻ᵀ n normalised: the world normal of a surface whose object-space normal is n.
simd::float4 transformed_normal(const math::matrix3& L, const simd::float4& n) noexcept;

class sphere_plane_base_t : public rtc_shape_t {
public:
    std::uint64_t memory_size() override { return 0; }

    void build(i_device_t& device) override;
    void release_geometry() override;
    RTCGeometry get_geometry() override { return m_geometry; }
    void commit() override;
    const displacement_context_t* get_displacement_context() override { return &default_displacement_context(); }

    // What the last build made: RTC_GEOMETRY_TYPE_USER, or −1 before the first build.
    std::int32_t rtc_type() const noexcept { return m_rtc_type; }

protected:
    sphere_plane_base_t(const plexo::iptr<plexo::i_unknown_t>& node,
                        const plexo::iptr<plexo::i_unknown_t>& filter_source,
                        const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation);
    virtual ~sphere_plane_base_t();

    const plexo::iptr<plexo::i_unknown_t>& node() const noexcept { return m_node; }

    virtual RTCBoundsFunction bounds_function() const noexcept = 0;
    virtual RTCIntersectFunctionN intersect_function() const noexcept = 0;
    virtual RTCOccludedFunctionN occluded_function() const noexcept = 0;

    // Offers the candidate `hit` at distance t of lane i to the filters; on acceptance writes
    // t and the hit into the lane and returns true.
    static bool offer_hit(const RTCIntersectFunctionNArguments* args, unsigned i, float t, RTCHit& hit);
    // The same for an occlusion query: an accepted candidate marks the lane occluded (far
    // distance −∞).
    static bool offer_occlusion(const RTCOccludedFunctionNArguments* args, unsigned i, float t, RTCHit& hit);

    // The shape behind a geometry's user data.
    template <class Shape>
    static const Shape& shape_of(void* user) noexcept
    {
        return static_cast<const Shape&>(*static_cast<i_shape_t*>(user));
    }

private:
    void make_geometry(RTCDevice device);

    plexo::iptr<plexo::i_unknown_t> m_node;
    plexo::iptr<plexo::i_unknown_t> m_filter_source;
    plexo::iptr<i_vertex_displacement_t> m_displacement;
    float m_tessellation;
    RTCGeometry m_geometry = nullptr;
    std::int32_t m_rtc_type = -1;
};

// The reciprocal of x refined by one Newton step.
float refined_reciprocal(float x) noexcept;

} // namespace VORTA_NS
