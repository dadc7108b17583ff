#pragma once

// Small helpers shared by the image library's tests: images filled with random bytes, pixels
// set and read as lists of channel values, and byte comparison of views.

#include "imaging/pixel_convert.h"
#include "imaging/pixel_types.h"
#include "imaging/tiled_view.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace gilext::test {

// The bytes of a view's pixels, row by row (padding excluded).
template <typename View>
std::vector<std::uint8_t> view_bytes(const View& v)
{
    using P = typename View::value_type;
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(v.width() * v.height()) * sizeof(P));
    for (std::ptrdiff_t y = 0; y < v.height(); ++y)
        for (std::ptrdiff_t x = 0; x < v.width(); ++x) {
            const P p = v(x, y);
            const auto* b = reinterpret_cast<const std::uint8_t*>(&p);
            out.insert(out.end(), b, b + sizeof(P));
        }
    return out;
}

inline std::vector<std::uint8_t> view_bytes(const any_image_view_t& v)
{
    return with_alternative(v, [](auto, const auto& alt) { return view_bytes(alt); });
}

// Every byte of every pixel random (for float and half types this includes NaN, infinities
// and values far outside [0, 1]).
template <typename View>
void fill_random(const View& v, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    using P = typename View::value_type;
    for (std::ptrdiff_t y = 0; y < v.height(); ++y)
        for (std::ptrdiff_t x = 0; x < v.width(); ++x) {
            std::uint8_t b[sizeof(P)];
            for (auto& c : b) c = std::uint8_t(rng());
            std::memcpy(static_cast<void*>(&v(x, y)), b, sizeof(P));
        }
}

inline any_image_t random_image(int index, std::ptrdiff_t w, std::ptrdiff_t h, std::uint32_t seed)
{
    any_image_t img = make_any_image(index, w, h);
    with_alternative(img, [&](auto, auto& alt) { fill_random(gil::view(alt), seed); });
    return img;
}

// Channel values of a pixel as doubles (half and float as their float value).
template <typename P>
std::vector<double> channel_values(const P& p)
{
    std::vector<double> out;
    for (int c = 0; c < int(gil::num_channels<P>::value); ++c) {
        using C = typename pixel_traits<P>::channel_type;
        if constexpr (std::is_same_v<C, half_t>) out.push_back(float(half(p[c])));
        else out.push_back(double(p[c]));
    }
    return out;
}

template <typename P>
P make_pixel(const std::vector<double>& values)
{
    using C = typename pixel_traits<P>::channel_type;
    P p;
    for (int c = 0; c < int(gil::num_channels<P>::value); ++c) {
        const double v = c < int(values.size()) ? values[std::size_t(c)] : 0.0;
        if constexpr (std::is_same_v<C, half_t>) p[c] = half_t(half(float(v)));
        else if constexpr (std::is_same_v<C, float32_t>) p[c] = float32_t(float(v));
        else p[c] = C(v);
    }
    return p;
}

// A tiled image held in a vector of whole tiles.
template <typename P>
struct tiled_fixture {
    std::ptrdiff_t width, height;
    std::vector<P> tiles;

    tiled_fixture(std::ptrdiff_t w, std::ptrdiff_t h) : width(w), height(h), tiles(tiled_pixel_count(w, h)) {}
    tiled_view_of<P> view() { return make_tiled_view(tiles.data(), width, height); }
};

} // namespace gilext::test
