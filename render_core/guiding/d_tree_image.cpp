/*
 * Renders a leaf's sampling tree as a picture. It draws directions from the tree (or uniformly
 * while the tree is untrained), bins them by azimuth and polar angle, and maps the summed weights
 * through a tanh colour ramp.
 */
#include "guiding/d_tree_image.h"

#include "guiding/d_tree_sampler.h"
#include "math/constants.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace VORTA_NS::path_guiding {

namespace {
constexpr int image_samples = 100000;
}

int d_tree_image_size(const d_tree_wrapper_t& leaf)
{
    const int depth = leaf.sampling.max_depth();
    // Below depth 4 the side is 4^depth pixels: depth 3 gives 64, and depth 4 or more gives 128.
    return depth >= 4 ? 128 : 1 << (2 * depth);
}

gilext::rgb8_pixel_t d_tree_image_colour(float x)
{
    static constexpr math::vec3f stops[] = {{0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const float l = std::tanh(0.01f * x);
    math::vec3f c;
    if (l <= 0.0f) {
        c = stops[0];
    } else if (l >= 1.0f) {
        c = stops[3];
    } else {
        // l falls into one of three equal segments between the four stops. For example, l = 0.5
        // gives t = 1.5, halfway from green to yellow: (0.5, 1, 0).
        const float t = 3.0f * l;
        const int k = std::min(static_cast<int>(std::floor(t)), 2);
        const float f = t - float(k);
        c = stops[k] * (1.0f - f) + stops[k + 1] * f;
    }
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return gilext::rgb8_pixel_t(channel(c.x), channel(c.y), channel(c.z));
}

boost::shared_ptr<gilext::any_image_t> render_d_tree_image(const d_tree_wrapper_t& leaf)
{
    const int b = d_tree_image_size(leaf);
    std::vector<float> density(std::size_t(b) * b, 0.0f);

    const d_tree_t& tree = leaf.sampling;
    const bool learned = tree.statistical_weight() != 0.0f && tree.mean() > 0.0f;
    d_tree_sampler_t sampler;
    for (int i = 0; i < image_samples; ++i) {
        math::vec2f p = learned ? tree.sample(sampler) : sampler.get_2d();
        p = {std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
        const float theta = std::acos(std::clamp(2.0f * p.x - 1.0f, -1.0f, 1.0f));
        const float sin_theta = std::sin(theta);
        // Samples with sin θ at or below 0.01 sit next to a pole and are skipped, which keeps
        // 1/sin θ bounded.
        if (!(sin_theta > 0.01f))
            continue;
        const int row = std::max(std::min(static_cast<int>(float(b) * p.y - 0.5f), b - 1), 0);
        const int column = std::max(std::min(static_cast<int>(float(b) * (1.0f - theta / math::pi) - 0.5f), b - 1), 0);
        // Bins are even in θ and φ, while a bin's solid angle grows with sin θ. Weighting by 1/sin
        // θ therefore turns counts into a density per solid angle.
        density[std::size_t(row) * b + column] += 1.0f / sin_theta;
    }

    gilext::rgb8_image_t image(b, b);
    const auto view = boost::gil::view(image);
    for (int y = 0; y < b; ++y)
        for (int x = 0; x < b; ++x)
            view(x, y) = d_tree_image_colour(density[std::size_t(y) * b + x]);
    return boost::shared_ptr<gilext::any_image_t>(new gilext::any_image_t(std::move(image)));
}

} // namespace VORTA_NS::path_guiding
