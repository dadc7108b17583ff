/*
 * Evaluates the four-term Blackman-Harris window and builds the separable pixel filter from it;
 * evaluate scales each offset by twice the inverse radius, so the support's edges land on u = ±1.
 */
#include "sampling/blackman_harris_filter.h"

#include "math/constants.h"

#include <cmath>

namespace VORTA_NS {

float blackman_harris(float u)
{
    if (u < -1.0f || u > 1.0f)
        return 0.0f;
    // Maps u in [-1, 1] to t in [0, 1]; u = 0 gives t = 0.5, where the cosines are -1, 1, -1 and
    // the sum is 1.
    const float t = (u + 1.0f) * 0.5f;
    return 0.35875f - 0.48829f * std::cos(math::two_pi * t) + 0.14128f * std::cos(2.0f * math::two_pi * t) -
           0.01168f * std::cos(3.0f * math::two_pi * t);
}

blackman_harris_filter_t::blackman_harris_filter_t(float radius) : filter_t(radius), m_inv_radius(1.0f / radius) {}

void blackman_harris_filter_t::create(plexo::iptr<i_filter_t>& out, float radius)
{
    out = plexo::iptr<i_filter_t>(new blackman_harris_filter_t(radius));
}

float blackman_harris_filter_t::evaluate(const math::vec2f& p)
{
    // An offset of w/2 gives u = 1 and weight 0, so the support is w pixels wide.
    return blackman_harris(2.0f * p.x * m_inv_radius) * blackman_harris(2.0f * p.y * m_inv_radius);
}

} // namespace VORTA_NS
