/*
 * Builds a float luminance copy of any image to derive one exposure factor, and maps every pixel
 * of a source view through a scaled, clamped power curve into an rgb32f view. Both functions
 * dispatch on the source's pixel type through with_alternative.
 */
#include "imaging/thumbnail.h"

#include "imaging/luminance_percentile.h"
#include "imaging/parallel_copy.h"

#include <cmath>

namespace gilext {

float thumbnail_auto_exposure(const any_image_view_t& src, float quantile)
{
    // The size is read from whichever pixel type the view holds, so the luminance buffer matches
    // it exactly.
    const auto dims = with_alternative(src, [](auto, const auto& v) { return v.dimensions(); });
    gray32f_image_t luminance(dims.x, dims.y, 0);
    v_parallel_copy_pixels_to_gray32f(to_const_view(src), gil::view(luminance));
    const gray32f_view_t v = gil::view(luminance);
    // An empty image passes a null pointer with count 0 instead of naming pixel (0, 0), which it
    // lacks.
    const float* values = v.empty() ? nullptr : reinterpret_cast<const float*>(&v(0, 0));
    return luminance_percentile(values, std::size_t(dims.x) * std::size_t(dims.y), quantile);
}

namespace {

struct tone_curve {
    float scale, maximum, exponent;

    // With scale 2, maximum 1 and exponent 0.5, x = 0.3 gives y = 0.6, z = 0.6 and about 0.775. A
    // NaN y fails both comparisons, so it falls to 0.
    float operator()(float x) const
    {
        const float y = x * scale;
        const float z = maximum < y ? maximum : (y > 0.0f ? y : 0.0f); // NaN and negatives give 0
        return std::pow(z, exponent);
    }
};

} // namespace

void thumbnail_tone_map(const any_image_view_t& src, const any_image_view_t& dst, float scale, float maximum, float exponent)
{
    // The destination type is checked before the loop starts.
    if (dst.index() != rgb32f_index) raise_unsupported_pixel_type(src, dst);
    const rgb32f_view_t out = boost::variant2::unsafe_get<rgb32f_index>(dst);
    const tone_curve curve{scale, maximum, exponent};
    with_alternative(src, [&](auto, const auto& in) {
        for (std::ptrdiff_t y = 0; y < in.height(); ++y) {
            auto s = in.row_begin(y);
            auto d = out.row_begin(y);
            for (std::ptrdiff_t x = 0; x < in.width(); ++x, ++s, ++d) {
                rgb32f_pixel_t p;
                // Each source pixel is first converted to rgb32f, so any alpha channel is dropped
                // before the curve is applied.
                convert_pixel(*s, p);
                for (int c = 0; c < 3; ++c) (*d)[c] = float32_t(curve(float(p[c])));
            }
        }
    });
}

} // namespace gilext
