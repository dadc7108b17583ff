/*
 * Serves samples from fresh PCG32 values: get_2d fills y first, and get_3d fills x, y, z in order
 * with w set to 0.
 */
#include "guiding/d_tree_sampler.h"

namespace VORTA_NS::path_guiding {

math::vec2f d_tree_sampler_t::get_2d()
{
    const float y = m_rng.next_float();
    const float x = m_rng.next_float();
    return {x, y};
}

math::vec4f d_tree_sampler_t::get_3d()
{
    const float x = m_rng.next_float();
    const float y = m_rng.next_float();
    const float z = m_rng.next_float();
    return {x, y, z, 0.0f};
}

} // namespace VORTA_NS::path_guiding
