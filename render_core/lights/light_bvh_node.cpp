/*
 * Copies a child's summary into lane i of the node's row arrays and back out. Only x, y and z of
 * each vector are stored, and lane() rebuilds them with w set to 0.
 */
#include "lights/light_bvh_node.h"

namespace VORTA_NS {

void light_bvh_node_simd<2>::set_lane(int i, const emission_info_t& e) noexcept
{
    for (int k = 0; k < 3; ++k) {
        lanes[min_x + k][i] = e.bounds_min[k];
        lanes[max_x + k][i] = e.bounds_max[k];
        lanes[axis_x + k][i] = e.axis[k];
    }
    lanes[theta_o][i] = e.theta_o;
    lanes[theta_e][i] = e.theta_e;
    lanes[power][i] = e.power;
}

emission_info_t light_bvh_node_simd<2>::lane(int i) const noexcept
{
    emission_info_t e;
    // The w component comes back as 0, whatever the stored summary held.
    e.bounds_min = simd::float4(lanes[min_x][i], lanes[min_y][i], lanes[min_z][i], 0);
    e.bounds_max = simd::float4(lanes[max_x][i], lanes[max_y][i], lanes[max_z][i], 0);
    e.axis = simd::float4(lanes[axis_x][i], lanes[axis_y][i], lanes[axis_z][i], 0);
    e.theta_o = lanes[theta_o][i];
    e.theta_e = lanes[theta_e][i];
    e.power = lanes[power][i];
    return e;
}

} // namespace VORTA_NS
