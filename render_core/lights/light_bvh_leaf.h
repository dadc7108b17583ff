#pragma once

// A leaf record of the light BVH: up to four emitters in structure-of-arrays rows, lane j
// for slot j of the record. Triangles are scored from their corners; emitters without
// corners (point lights, spheres, planes) are scored from their own bounds and cone with
// the function that scores inner-node lanes, so that they are reachable wherever they can
// contribute. An empty lane has index -1 and power 0.

#include "vorta_ns.h"

#include "lights/emission_info.h"
#include "lights/emitter_record.h"
#include "lights/light_importance.h"

#include <cstdint>
#include <span>
#include <vector>

namespace VORTA_NS {

template <int SimdLevel, int Lanes>
struct light_bvh_leaf_simd;

template <>
struct alignas(16) light_bvh_leaf_simd<2, 4> {
    // clang-format off
    enum row : int {
        c0_x, c0_y, c0_z, c1_x, c1_y, c1_z, c2_x, c2_y, c2_z,
        axis_x, axis_y, axis_z, theta_e, power,
        min_x, min_y, min_z, max_x, max_y, max_z, theta_o,
        rows
        // clang-format on
    };

    float lanes[rows][4];
    std::int32_t index[4]; // emitter index, -1 for an empty lane
    std::int32_t boxed[4]; // all ones where the lane is scored from bounds and cone

    light_bvh_leaf_simd() noexcept;

    // Fills lane j from an emitter's record and its clustering summary.
    void set_lane(int j, std::int32_t emitter, const emitter_record_t& record, const emission_info_t& info) noexcept;

    simd::float4 row4(int r) const noexcept { return simd::float4::load(lanes[r]); }

    simd::float4 importance(const shading_point_t& sp) const noexcept
    {
        using simd::float4;
        const float4 ax[3] = {row4(axis_x), row4(axis_y), row4(axis_z)};
        const float4 box_mask = simd::as_float(simd::int4::load(boxed));
        float4 tri(0.0f);
        if (!simd::all(box_mask)) {
            const float4 c0[3] = {row4(c0_x), row4(c0_y), row4(c0_z)};
            const float4 c1[3] = {row4(c1_x), row4(c1_y), row4(c1_z)};
            const float4 c2[3] = {row4(c2_x), row4(c2_y), row4(c2_z)};
            tri = triangle_importance(c0, c1, c2, ax, row4(theta_e), row4(power), sp);
        }
        if (simd::none(box_mask))
            return tri;
        const float4 lo[3] = {row4(min_x), row4(min_y), row4(min_z)};
        const float4 hi[3] = {row4(max_x), row4(max_y), row4(max_z)};
        const float4 box = cluster_importance(lo, hi, ax, row4(theta_o), row4(theta_e), row4(power), sp);
        return simd::select(box_mask, box, tri);
    }
};

using light_bvh_leaf_t = light_bvh_leaf_simd<2, 4>;

// Leaf record k from slots 4k..4k+3 of the builder's slot list (0xFFFFFFFF: empty lane).
std::vector<light_bvh_leaf_t> make_leaf_records(std::span<const std::uint32_t> slots,
                                                std::span<const emitter_record_t> records,
                                                std::span<const emission_info_t> infos);

} // namespace VORTA_NS
