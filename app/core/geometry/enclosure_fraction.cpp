/*
 * Estimates how enclosed a point is by casting `samples` rays in directions spread evenly over the
 * sphere. Each ray that the renderer reports as a hit, other than one on the first instance,
 * counts as blocked. The result is the blocked share, from 0 to 1. The fixed default seed makes
 * repeated calls agree.
 */
#include "app/core/geometry/enclosure_fraction.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace app {

float enclosure_fraction(vorta::i_renderer_t& renderer, const scenix::math::vec3f& point, int samples)
{
    if (samples <= 0)
        return 0.0f;
    std::mt19937 generator;
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    int blocked = 0;
    for (int i = 0; i < samples; ++i) {
        const float u1 = uniform(generator);
        const float u2 = uniform(generator);
        const float phi = 2.0f * std::numbers::pi_v<float> * u1;
        // With z = 1 - 2·u2 uniform in [-1, 1], r = sqrt(1 - z²) keeps the direction at unit
        // length; u2 = 0.5 gives z = 0 and r = 1.
        const float r = 2.0f * std::sqrt(u2 * (1.0f - u2));
        vorta::ray ray;
        ray.origin = point;
        ray.direction = scenix::math::vec3f(std::cos(phi) * r, std::sin(phi) * r, 1.0f - 2.0f * u2);
        ray.tnear = 0.0f;
        ray.tfar = std::numeric_limits<float>::max();
        ray.mask = 2;
        vorta::hit_t hit;
        renderer.intersect(ray, hit);
        // A miss leaves t at +infinity.
        if (hit.t != std::numeric_limits<float>::infinity() && !hit.on_first_instance)
            ++blocked;
    }
    return float(blocked) / float(samples);
}

} // namespace app
