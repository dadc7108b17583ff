/*
 * Turns the builder's slot list into leaf records. Each group of four slots becomes one record,
 * and each named emitter's corners, cone, bounds and power go into its lane. Empty slots keep the
 * constructor's values: all rows 0, index -1, boxed 0.
 */
#include "lights/light_bvh_leaf.h"

#include "lights/bvh_helpers.h"

#include <algorithm>

namespace VORTA_NS {

namespace {

// Only x, y and z are tested; w is ignored.
bool is_zero(const simd::float4& v) noexcept { return v.x() == 0 && v.y() == 0 && v.z() == 0; }

} // namespace

light_bvh_leaf_simd<2, 4>::light_bvh_leaf_simd() noexcept
{
    for (auto& row : lanes)
        std::fill(std::begin(row), std::end(row), 0.0f);
    // -1 marks an empty lane. The zeroed rows above give it power 0.
    std::fill(std::begin(index), std::end(index), -1);
    std::fill(std::begin(boxed), std::end(boxed), 0);
}

void light_bvh_leaf_simd<2, 4>::set_lane(int j, std::int32_t emitter, const emitter_record_t& record,
                                         const emission_info_t& info) noexcept
{
    const simd::float4* corners[3] = {&record.corner0, &record.corner1, &record.corner2};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            lanes[c0_x + 3 * c + k][j] = (*corners[c])[k];
    for (int k = 0; k < 3; ++k) {
        lanes[axis_x + k][j] = info.axis[k];
        lanes[min_x + k][j] = info.bounds_min[k];
        lanes[max_x + k][j] = info.bounds_max[k];
    }
    lanes[theta_e][j] = info.theta_e;
    lanes[theta_o][j] = info.theta_o;
    lanes[power][j] = info.power;
    index[j] = emitter;
    // Only triangles carry corners; every other emitter is scored from its bounds.
    const bool has_corners = !(is_zero(record.corner0) && is_zero(record.corner1) && is_zero(record.corner2));
    // -1 has all bits set, so importance() reads this lane through its mask as "scored from bounds
    // and cone".
    boxed[j] = has_corners ? 0 : -1;
}

std::vector<light_bvh_leaf_t> make_leaf_records(std::span<const std::uint32_t> slots,
                                                std::span<const emitter_record_t> records,
                                                std::span<const emission_info_t> infos)
{
    // The count rounds down, so a tail of fewer than four slots is dropped; for example, 10 slots
    // give 2 records and slots 8 and 9 are ignored.
    std::vector<light_bvh_leaf_t> leaves(slots.size() / 4);
    for (std::size_t s = 0; s < leaves.size() * 4; ++s) {
        const std::uint32_t e = slots[s];
        if (e != empty_lane)
            leaves[s / 4].set_lane(int(s % 4), std::int32_t(e), records[e], infos[e]);
    }
    return leaves;
}

} // namespace VORTA_NS
