/*
 * Converts between unit directions and points of the unit square, taking cos θ from z and φ as the
 * azimuth of (x, y).
 */
#include "guiding/canonical_map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VORTA_NS::path_guiding {

math::vec2f canonical_point(const math::vec3f& d)
{
    if (!math::is_finite(d))
        return {0.0f, 0.0f};
    const float cos_theta = std::clamp(d.z, -1.0f, 1.0f);
    float phi = std::atan2(d.y, d.x);
    // atan2 gives φ in [−π, π], and shifting the negatives gives [0, 2π). So (0, −1, 0) maps to
    // (0.5, 0.75).
    while (phi < 0.0f)
        phi += math::two_pi;
    return {(cos_theta + 1.0f) * 0.5f, phi / (math::two_pi)};
}

math::vec3f canonical_direction(const math::vec2f& p)
{
    const float cos_theta = 2.0f * p.x - 1.0f;
    const float sin_theta = std::sqrt(std::max(0.0f, 1.0f - cos_theta * cos_theta));
    const float phi = math::two_pi * p.y;
    return {std::cos(phi) * sin_theta, std::sin(phi) * sin_theta, cos_theta};
}

} // namespace VORTA_NS::path_guiding
