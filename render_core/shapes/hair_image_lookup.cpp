/*
 * Reads one bilinear sample from the first level of an image at wrapped texture coordinates, as a
 * gray value or an RGB triple. lookup dispatches on the level's pixel type, bilinear_at picks four
 * pixels and two weights, and gray_of or rgb_of converts each pixel before blend mixes them per
 * channel. A missing image or first level gives 1 in every channel, and an empty level gives the
 * gray value 1 converted like a pixel.
 */
#include "shapes/hair_image_lookup.h"

#include "imaging/pixel_convert.h"

#include <cmath>
#include <type_traits>

namespace VORTA_NS {

namespace {

using rgb_t = std::array<float, 3>;

template <class P>
float gray_of(const P& p)
{
    gilext::gray32f_pixel_t g;
    gilext::convert_pixel(p, g);
    return float(g[0]);
}

template <class P>
rgb_t rgb_of(const P& p)
{
    using traits = gilext::pixel_traits<P>;
    if constexpr (traits::model == gilext::colour_model::rgba) {
        // The library's rgba-to-rgb32f copy keeps the colours unmultiplied; here alpha
        // multiplies them, as in every other conversion of an rgba pixel.
        using C = typename traits::channel_type;
        const C a = C(p[3]);
        return {gilext::channel_to_float(gilext::alpha_product(C(p[0]), a)),
                gilext::channel_to_float(gilext::alpha_product(C(p[1]), a)),
                gilext::channel_to_float(gilext::alpha_product(C(p[2]), a))};
    } else {
        gilext::rgb32f_pixel_t c;
        gilext::convert_pixel(p, c);
        return {float(c[0]), float(c[1]), float(c[2])};
    }
}

// The wrapped fraction of a coordinate; 0 for a coordinate that is not finite.
float wrap(float c) noexcept { return std::isfinite(c) ? c - std::floor(c) : 0.0f; }

struct bilinear_t {
    int x0, y0, x1, y1; // x0, y0 clamped to the image
    float a, b;         // weights from the unclamped x0, y0
};

bilinear_t bilinear_at(float u, float v, int w, int h) noexcept
{
    // wrap maps u into [0, 1), so fx runs over [0, w-1]. Example with w = 5: u = 1.25 wraps to
    // 0.25, giving fx = 1.0, x = 1, x1 = 2 and a = 0; u = -0.3 wraps to 0.7, giving fx = 2.8, x =
    // 2 and a = 0.8.
    const float fx = wrap(u) * float(w - 1), fy = wrap(v) * float(h - 1);
    const int x = int(fx), y = int(fy);
    bilinear_t s;
    s.a = fx - float(x);
    s.b = fy - float(y);
    // The modulo wraps the right and bottom neighbours to column or row 0 at the last pixel, and
    // keeps a one-pixel-wide or one-pixel-high image on its single pixel.
    s.x1 = (x + 1) % w;
    s.y1 = (y + 1) % h;
    s.x0 = x < 0 ? 0 : (x > w - 1 ? w - 1 : x);
    s.y0 = y < 0 ? 0 : (y > h - 1 ? h - 1 : y);
    return s;
}

template <class T>
T blend(const T& p00, const T& p10, const T& p01, const T& p11, float a, float b)
{
    if constexpr (std::is_same_v<T, float>) {
        // Interpolates along x with weight a on each row, then along y with weight b: a = b = 0
        // gives p00, and a = 1, b = 0 gives p10.
        const float top = (p10 - p00) * a + p00, bottom = (p11 - p01) * a + p01;
        return (bottom - top) * b + top;
    } else {
        // Array types such as the RGB triple are blended channel by channel through the float
        // case.
        T r;
        for (std::size_t c = 0; c < r.size(); ++c)
            r[c] = blend(p00[c], p10[c], p01[c], p11[c], a, b);
        return r;
    }
}

// The level-0 value at (u, v), each pixel read through `convert` (gray_of or rgb_of).
template <class T, class Convert>
T lookup(const i_image_t& image, float u, float v, Convert convert)
{
    // Only level 0 is read; sample_image_gray and sample_image_rgb check through has_first_level
    // that it exists before calling here.
    const gilext::any_tiled_image_t& level = *image.get_levels().front();
    // with_alternative runs the lambda with the level's concrete image type, so each pixel
    // conversion is chosen at compile time.
    return gilext::with_alternative(level, [&](auto, const auto& typed) -> T {
        const auto view = boost::gil::const_view(typed);
        const int w = int(view.width()), h = int(view.height());
        if (w <= 0 || h <= 0)
            return convert(gilext::gray32f_pixel_t(1.0f));
        const bilinear_t s = bilinear_at(u, v, w, h);
        auto at = [&](int x, int y) { return convert(*view.xy_at(x, y)); };
        return blend(at(s.x0, s.y0), at(s.x1, s.y0), at(s.x0, s.y1), at(s.x1, s.y1), s.a, s.b);
    });
}

} // namespace

bool has_first_level(const i_image_t* image) noexcept
{
    // An empty level list and a null first entry both count as having no image.
    return image && !image->get_levels().empty() && image->get_levels().front();
}

float sample_image_gray(const i_image_t* image, float u, float v)
{
    if (!has_first_level(image))
        return 1.0f;
    return lookup<float>(*image, u, v, [](const auto& p) { return gray_of(p); });
}

std::array<float, 3> sample_image_rgb(const i_image_t* image, float u, float v)
{
    if (!has_first_level(image))
        return {1.0f, 1.0f, 1.0f};
    return lookup<rgb_t>(*image, u, v, [](const auto& p) { return rgb_of(p); });
}

} // namespace VORTA_NS
