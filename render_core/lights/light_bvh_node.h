#pragma once

// An inner node of the four-wide light BVH: the summaries (bounds, orientation cone, power)
// of its four children in structure-of-arrays rows, lane i for child i, and the four child
// references (see bvh_helpers.h: bit 31 set names a run of leaf records).

#include "vorta_ns.h"

#include "lights/bvh_helpers.h"
#include "lights/emission_info.h"
#include "lights/light_importance.h"

#include <cstdint>

namespace VORTA_NS {

template <int SimdLevel>
struct light_bvh_node_simd;

template <>
struct alignas(16) light_bvh_node_simd<2> {
    enum row : int { min_x, min_y, min_z, max_x, max_y, max_z, axis_x, axis_y, axis_z, theta_o, theta_e, power, rows };

    float lanes[rows][4];
    std::uint32_t child[4];

    // Writes a child's summary into lane i.
    void set_lane(int i, const emission_info_t& e) noexcept;
    // The summary held in lane i.
    emission_info_t lane(int i) const noexcept;

    simd::float4 row4(int r) const noexcept { return simd::float4::load(lanes[r]); }

    // The importance of the four children at a shading point (cluster_importance).
    simd::float4 importance(const shading_point_t& sp) const noexcept
    {
        const simd::float4 lo[3] = {row4(min_x), row4(min_y), row4(min_z)};
        const simd::float4 hi[3] = {row4(max_x), row4(max_y), row4(max_z)};
        const simd::float4 ax[3] = {row4(axis_x), row4(axis_y), row4(axis_z)};
        return cluster_importance(lo, hi, ax, row4(theta_o), row4(theta_e), row4(power), sp);
    }

    static bool is_leaf_child(const light_bvh_node_simd& node, int i) noexcept { return is_leaf(node.child[i]); }
};

using light_bvh_node_t = light_bvh_node_simd<2>;

} // namespace VORTA_NS
