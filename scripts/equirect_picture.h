#pragma once

// The shared half of the build's sky generators: samples a radiance function over a
// latitude-longitude picture (top row the zenith, u = φ / 2π) and writes it as a Radiance
// file. Each generator is a small program of its own whose main() is just
//
//     return write_equirect_picture(argc, argv, "make_x", width, height, radiance);

#include "imaging/image_io.h"
#include "imaging/pixel_types.h"

#include <boost/gil.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <numbers>

namespace equirect {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float degree = pi / 180.0f;

struct rgb_t {
    float r, g, b;
};

inline rgb_t operator*(float s, rgb_t c) { return {s * c.r, s * c.g, s * c.b}; }
inline rgb_t operator+(rgb_t a, rgb_t b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

// The angle between two directions given as (azimuth, elevation), by the spherical law of
// cosines; clamped so that rounding never leaves acos's domain.
inline float angle_between(float azimuth, float elevation, float azimuth0, float elevation0)
{
    const float c = std::sin(elevation) * std::sin(elevation0) +
                    std::cos(elevation) * std::cos(elevation0) * std::cos(azimuth - azimuth0);
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

} // namespace equirect

// radiance(azimuth, elevation) gives a colour with members r, g, b; elevation runs from π/2
// at the zenith to -π/2 at the nadir. Returns the program's exit status.
template <typename Radiance>
int write_equirect_picture(int argc, char** argv, const char* program, int width, int height,
                           const Radiance& radiance)
{
    using equirect::pi;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.hdr>\n", program);
        return 2;
    }
    try {
        const std::filesystem::path out(argv[1]);
        if (out.has_parent_path())
            std::filesystem::create_directories(out.parent_path());
        gilext::rgb32f_image_t image(width, height);
        auto view = boost::gil::view(image);
        for (int y = 0; y < height; ++y) {
            const float elevation = pi / 2 - (y + 0.5f) / height * pi;
            for (int x = 0; x < width; ++x) {
                const float azimuth = (x + 0.5f) / width * 2 * pi;
                const auto c = radiance(azimuth, elevation);
                view(x, y) = gilext::rgb32f_pixel_t(c.r, c.g, c.b);
            }
        }
        gilext::any_image_t any(std::move(image));
        gilext::write_view(out.string(), boost::gil::view(any), 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    return 0;
}
