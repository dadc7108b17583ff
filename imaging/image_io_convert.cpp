/*
 * Converts one row of a view in any pixel layout to packed 8-bit channels or to rgbe8 bytes for
 * the writers. visit_pixel_type turns the runtime alternative index into the pixel type,
 * row_pixels reinterprets the row's bytes as that type, and the per-pixel helpers do the
 * conversion. channel_count uses the same dispatch to read the layout's channel count.
 */
#include "imaging/image_io_convert.h"

#include "imaging/pixel_convert.h"

#include <cstring>

namespace gilext {

namespace {

template <typename P>
const P* row_pixels(const raw_view_t& view, std::ptrdiff_t y)
{
    return reinterpret_cast<const P*>(view.row(y));
}

// One channel of any type to 8 bits.
inline std::uint8_t to_bits8(bits8_t v) { return v; }
// The library's channel conversion from 16 to 8 bits.
inline std::uint8_t to_bits8(bits16_t v) { return convert_channel<bits8_t>(v); }
inline std::uint8_t to_bits8(half_t v) { return float_to_bits8(float(half(v))); }
inline std::uint8_t to_bits8(float32_t v) { return float_to_bits8(float(v)); }

template <typename P>
void pixel_to_8bit(const P& p, int channels, std::uint8_t* out)
{
    using T = pixel_traits<P>;
    using C = typename T::channel_type;
    // Colour channels start at 0 and alpha at 255, which is what a source without alpha leaves in
    // c[3].
    std::uint8_t c[4] = {0, 0, 0, 255};
    if constexpr (T::model == colour_model::rgbe) {
        // For rgbe the fourth byte is the shared exponent; each decoded colour is clamped to 1
        // before being turned into a byte.
        const float s = rgbe_scale(bits8_t(p[3]));
        for (int k = 0; k < 3; ++k) {
            const float v = channel_to_float(bits8_t(p[k])) * s;
            c[k] = float_to_bits8(v > 1.0f ? 1.0f : v);
        }
    } else if constexpr (T::model == colour_model::gray) {
        // One gray value fills red, green and blue, so a 3- or 4-channel target receives a neutral
        // colour.
        c[0] = c[1] = c[2] = to_bits8(C(p[0]));
    } else {
        for (int k = 0; k < T::channels; ++k)
            c[k] = to_bits8(C(p[k]));
    }
    // Only the first `channels` bytes are written: an rgba pixel converted for a 3-channel target
    // loses its alpha, and a 1-channel target takes c[0].
    std::memcpy(out, c, std::size_t(channels));
}

} // namespace

int channel_count(int index)
{
    return visit_pixel_type(index, [](auto t) { return pixel_traits<typename decltype(t)::type>::channels; });
}

void convert_row_to_8bit(const raw_view_t& view, std::ptrdiff_t y, int channels, std::uint8_t* out)
{
    visit_pixel_type(view.index, [&](auto t) {
        using P = typename decltype(t)::type;
        const P* pixels = row_pixels<P>(view, y);
        for (std::ptrdiff_t x = 0; x < view.width; ++x)
            pixel_to_8bit(pixels[x], channels, out + x * channels);
    });
}

void convert_row_to_rgbe8(const raw_view_t& view, std::ptrdiff_t y, std::uint8_t* out)
{
    visit_pixel_type(view.index, [&](auto t) {
        using P = typename decltype(t)::type;
        const P* pixels = row_pixels<P>(view, y);
        for (std::ptrdiff_t x = 0; x < view.width; ++x) {
            rgbe8_pixel_t e;
            if constexpr (std::is_same_v<P, rgbe8_pixel_t>) {
                // rgbe8 sources are copied as they are, without decoding and encoding them again.
                e = pixels[x];
            } else {
                rgb32f_pixel_t rgb;
                // Every other layout is widened to rgb32f and then encoded with a shared exponent.
                convert_pixel(pixels[x], rgb);
                rgb32f_to_rgbe8(rgb, e);
            }
            for (int k = 0; k < 4; ++k)
                out[4 * x + k] = bits8_t(e[k]);
        }
    });
}

} // namespace gilext
