#pragma once

// Row-parallel copies that convert every pixel to the destination's type on the way.
//
// Every operation has one shape: a functor `detail::<operation>_fn<SrcView, DstView>` holding
// references to a source and a destination view and processing a range of rows; a typed
// entry point that runs it with tbb::parallel_for over the source's rows (grain 1, automatic
// partitioner, one task-group context per call) and returns when every row is written; and
// dynamic entry points that pick the typed one by the alternative index of their variant
// arguments, source first. A dynamic destination of a pixel type the operation does not
// write raises std::bad_cast before any pixel is touched. Sizes are never compared: the
// destination must be at least as large as the source, and the two must not overlap.
//
// Dynamic sources are formed as with Boost.GIL:
//     v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(const_view(img)), view(gray));
//     v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(nth_channel_view(const_view(img), 3)), view(mask));
//     v_parallel_copy_pixels(color_converted_view<gray32f_pixel_t>(tiled_level_view), lum_view);
// where the adaptors here are light records (the source view and what to read it as) that
// the entry points dispatch on. Qualify them as gilext::color_converted_view and
// gilext::nth_channel_view: argument-dependent lookup also finds Boost.GIL's dynamic
// versions, which do not compile for these variants.

#include "imaging/pixel_convert.h"
#include "imaging/pixel_types.h"
#include "imaging/tiled_view.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <cstring>
#include <type_traits>

namespace gilext {

// A statically typed Boost.GIL view (not one of the dynamic variants).
template <typename V>
concept typed_view = requires { typename V::locator; typename V::value_type; };

[[noreturn]] void raise_bad_cast();

// Raised by a dynamic entry point for a pairing of pixel types it does not support; reads
// neither view.
template <typename S, typename D>
[[noreturn]] void raise_unsupported_pixel_type(const S&, const D&)
{
    raise_bad_cast();
}

namespace detail {

template <typename SrcView, typename DstView>
inline constexpr bool rows_are_contiguous_copies =
    std::is_pointer_v<typename SrcView::x_iterator> && std::is_pointer_v<typename DstView::x_iterator>
    && std::is_same_v<std::remove_cv_t<typename SrcView::value_type>, std::remove_cv_t<typename DstView::value_type>>;

template <typename SrcView, typename DstView>
struct v_parallel_copy_pixels_fn {
    const SrcView& src;
    const DstView& dst;

    void operator()(const tbb::blocked_range<int>& rows) const
    {
        const std::ptrdiff_t w = src.width();
        for (int y = rows.begin(); y < rows.end(); ++y) {
            if constexpr (rows_are_contiguous_copies<SrcView, DstView>) {
                if (w > 0)
                    std::memmove(static_cast<void*>(&*dst.row_begin(y)), static_cast<const void*>(&*src.row_begin(y)), std::size_t(w) * sizeof(typename DstView::value_type));
            } else {
                auto s = src.row_begin(y);
                auto d = dst.row_begin(y);
                for (std::ptrdiff_t x = 0; x < w; ++x, ++s, ++d) {
                    typename DstView::value_type out;
                    convert_pixel(typename SrcView::value_type(*s), out);
                    *d = out;
                }
            }
        }
    }
};

template <typename Body>
void parallel_rows(int n, const Body& body)
{
    if (n <= 0) return;
    tbb::task_group_context context;
    tbb::parallel_for(tbb::blocked_range<int>(0, n, 1), body, tbb::auto_partitioner(), context);
}

} // namespace detail

// Copies src into dst pixel for pixel, converting to dst's pixel type, rows in parallel.
template <typed_view SrcView, typed_view DstView>
void v_parallel_copy_pixels(const SrcView& src, const DstView& dst)
{
    detail::parallel_rows(int(src.height()), detail::v_parallel_copy_pixels_fn<SrcView, DstView>{src, dst});
}

// ---- dynamic sources ------------------------------------------------------------------------

// A dynamic view read as pixel type P; its index is the source's.
template <typename P, typename AnyView>
struct any_color_converted_view {
    AnyView source;
    std::size_t index() const { return source.index(); }
};

// Channel n of a dynamic view, read as a one-channel gray view of that channel's type.
struct any_channel_view {
    any_image_const_view_t source;
    int channel = 0;
    std::size_t index() const { return source.index(); }
};

any_image_const_view_t to_const_view(const any_image_view_t& v);

template <typename P>
any_color_converted_view<P, any_image_const_view_t> color_converted_view(const any_image_const_view_t& v)
{
    return {v};
}
template <typename P>
any_color_converted_view<P, any_image_const_view_t> color_converted_view(const any_image_view_t& v)
{
    return {to_const_view(v)};
}
template <typename P>
any_color_converted_view<P, any_channel_view> color_converted_view(const any_channel_view& v)
{
    return {v};
}
template <typename P>
any_color_converted_view<P, any_tiled_image_view_t> color_converted_view(const any_tiled_image_view_t& v)
{
    return {v};
}

inline any_channel_view nth_channel_view(const any_image_const_view_t& v, int n) { return {v, n}; }
inline any_channel_view nth_channel_view(const any_image_view_t& v, int n) { return {to_const_view(v), n}; }

// ---- dynamic entry points -------------------------------------------------------------------

// Any of the 13 types into 8-bit gray; the destination must hold gray8.
void v_parallel_copy_pixels(const any_color_converted_view<gray8_pixel_t, any_image_const_view_t>& src,
    const any_image_view_t& dst);

// One channel of any of the 13 types into 8-bit gray; the destination must hold gray8.
void v_parallel_copy_pixels(const any_color_converted_view<gray8_pixel_t, any_channel_view>& src,
    const any_image_view_t& dst);

// An 8-bit gray buffer into a destination that must hold gray8.
void v_parallel_copy_pixels(const gray8c_view_t& src, const any_image_view_t& dst);

// An 8-bit RGB buffer into a destination that must hold rgb8.
void v_parallel_copy_pixels(const rgb8c_view_t& src, const any_image_view_t& dst);

// Any of the 13 tiled types into float luminance.
void v_parallel_copy_pixels(const any_color_converted_view<gray32f_pixel_t, any_tiled_image_view_t>& src,
    const gray32f_view_t& dst);

// Step views of any of the 13 types into 8-bit RGB (e.g. a rotated or mirrored image).
void v_parallel_copy_pixels_to_rgb8(const any_step_const_view_t& src, const rgb8_view_t& dst);

// Plain views of any of the 13 types into float luminance.
void v_parallel_copy_pixels_to_gray32f(const any_image_const_view_t& src, const gray32f_view_t& dst);
inline void v_parallel_copy_pixels_to_gray32f(const any_image_view_t& src, const gray32f_view_t& dst)
{
    v_parallel_copy_pixels_to_gray32f(to_const_view(src), dst);
}

// The step view of a plain dynamic view, same geometry.
any_step_const_view_t to_step_view(const any_image_const_view_t& v);

// A plain dynamic view turned a quarter turn counter-clockwise: new pixel (x, y) is pixel
// (width - 1 - y, x) of the source.
any_step_const_view_t rotated90ccw_view(const any_image_const_view_t& v);

} // namespace gilext
