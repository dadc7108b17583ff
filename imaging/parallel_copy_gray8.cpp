// Copies into 8-bit gray: any pixel type, single channels, and 8-bit buffers.

#include "imaging/parallel_copy.h"

namespace gilext {

namespace {

// Yields the gray8 alternative of dst; any other held type throws std::bad_cast through
// raise_unsupported_pixel_type, so the unsafe_get after the index check only runs on a gray8
// alternative.
gray8_view_t gray8_destination(const any_image_view_t& dst, const auto& src)
{
    if (dst.index() != gray8_index) raise_unsupported_pixel_type(src, dst);
    return boost::variant2::unsafe_get<gray8_index>(dst);
}

} // namespace

void v_parallel_copy_pixels(const any_color_converted_view<gray8_pixel_t, any_image_const_view_t>& src,
    const any_image_view_t& dst)
{
    // The destination is checked before the source is dispatched, so an unsupported destination
    // throws before any pixel is read.
    const gray8_view_t out = gray8_destination(dst, src);
    with_alternative(src.source, [&](auto, const auto& alt) {
        v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(alt), out);
    });
}

void v_parallel_copy_pixels(const any_color_converted_view<gray8_pixel_t, any_channel_view>& src,
    const any_image_view_t& dst)
{
    const gray8_view_t out = gray8_destination(dst, src);
    const int n = src.source.channel;
    // Channels of one type share one instance: 8-bit (1, 2, 3), 16-bit (5, 6), half (7, 8), float (10, 11).
    auto channel_copy = [&](const auto& view) {
        // Reads channel n of each pixel as a one-channel gray view of that channel's type, then
        // converts it to gray8 in the typed copy.
        v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(gil::nth_channel_view(view, n)), out);
    };
    const any_image_const_view_t& s = src.source.source;
    // One-channel sources ignore n and convert the whole view; gray8 goes straight to the typed
    // copy with no conversion. An index outside the listed cases reaches default and writes
    // nothing.
    switch (s.index()) {
    case gray8_index: v_parallel_copy_pixels(boost::variant2::unsafe_get<gray8_index>(s), out); break;
    case gray16_index: v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(boost::variant2::unsafe_get<gray16_index>(s)), out); break;
    case gray32f_index: v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(boost::variant2::unsafe_get<gray32f_index>(s)), out); break;
    case gray16f_index: v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(boost::variant2::unsafe_get<gray16f_index>(s)), out); break;
    case rgbe8_index: channel_copy(boost::variant2::unsafe_get<rgbe8_index>(s)); break;
    case rgb8_index: channel_copy(boost::variant2::unsafe_get<rgb8_index>(s)); break;
    case rgba8_index: channel_copy(boost::variant2::unsafe_get<rgba8_index>(s)); break;
    case rgb16_index: channel_copy(boost::variant2::unsafe_get<rgb16_index>(s)); break;
    case rgba16_index: channel_copy(boost::variant2::unsafe_get<rgba16_index>(s)); break;
    case rgb16f_index: channel_copy(boost::variant2::unsafe_get<rgb16f_index>(s)); break;
    case rgba16f_index: channel_copy(boost::variant2::unsafe_get<rgba16f_index>(s)); break;
    case rgb32f_index: channel_copy(boost::variant2::unsafe_get<rgb32f_index>(s)); break;
    case rgba32f_index: channel_copy(boost::variant2::unsafe_get<rgba32f_index>(s)); break;
    default: break;
    }
}

void v_parallel_copy_pixels(const gray8c_view_t& src, const any_image_view_t& dst)
{
    // The source is passed along only so a mismatch can be reported; on a gray8 destination the
    // typed overload does the copy.
    v_parallel_copy_pixels(src, gray8_destination(dst, src));
}

void v_parallel_copy_pixels(const rgb8c_view_t& src, const any_image_view_t& dst)
{
    // The same check as gray8_destination, for rgb8: any other held type throws std::bad_cast
    // before any pixel is touched.
    if (dst.index() != rgb8_index) raise_unsupported_pixel_type(src, dst);
    v_parallel_copy_pixels(src, boost::variant2::unsafe_get<rgb8_index>(dst));
}

} // namespace gilext
