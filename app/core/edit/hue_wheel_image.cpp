/*
 * Renders the picker's hue ring by sampling each pixel on an 8 × 8 grid, so that its alpha
 * antialiases both edges; the colour of each covered pixel comes from its angle about the centre,
 * through the same HSV conversion and gamma encoding as the swatches.
 */
#include "app/core/edit/hue_wheel_image.h"

#include "app/core/edit/colour_bytes.h"

#include <cmath>
#include <numbers>

namespace app {

namespace {

// Fraction of the pixel (x, y) that lies inside the ring, from a grid of sub-samples.
double ring_coverage(int x, int y, double c, double inner, double outer)
{
    constexpr int n = 8;
    int inside = 0;
    for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
            // The sub-sample offsets (sx + 0.5) / 8 − 0.5 spread evenly over the pixel's square
            // about its centre.
            const double dx = x - 0.5 + (sx + 0.5) / n - c;
            const double dy = y - 0.5 + (sy + 0.5) / n - c;
            const double d = std::sqrt(dx * dx + dy * dy);
            inside += (inner <= d && d <= outer) ? 1 : 0;
        }
    return double(inside) / (n * n);
}

} // namespace

std::vector<std::uint8_t> hue_wheel_rgba(int size)
{
    std::vector<std::uint8_t> out(std::size_t(size > 0 ? size : 0) * (size > 0 ? size : 0) * 4, 0);
    // For size 150: outer 75, inner 57, centre 74.5.
    const double outer = size / 2.0, inner = hue_ring_inner_fraction * outer;
    const double c = size / 2.0 - 0.5; // pixel (x, y) covers [x − 0.5, x + 0.5] about its centre x
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double coverage = ring_coverage(x, y, c, inner, outer);
            if (coverage <= 0)
                continue;
            // y grows downwards, so the angle from atan2 runs clockwise on screen.
            double hue = std::atan2(y - c, x - c) * 180 / std::numbers::pi;
            if (hue < 0)
                hue += 360;
            const rgb_bytes px = encode_colour(hsv_to_rgb(hue, 1, 1));
            std::uint8_t* p = &out[(std::size_t(y) * size + x) * 4];
            p[0] = px[0];
            p[1] = px[1];
            p[2] = px[2];
            // Half of the 64 samples inside gives lround(127.5) = 128.
            p[3] = std::uint8_t(std::lround(255 * coverage));
        }
    return out;
}

} // namespace app
