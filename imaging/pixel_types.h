#pragma once

// The image library's vocabulary: the 13 interleaved pixel types, their images and views,
// and the dynamic image and view that carry any of them.
//
// Usage: every image is a Boost.GIL image of one of the 13 pixel types below; code that
// does not know the type at compile time holds an `any_image_t` (shared as
// boost::shared_ptr<any_image_t>) and takes `boost::gil::view(img)` (an `any_image_view_t`)
// or `boost::gil::const_view(img)` (an `any_image_const_view_t`). The alternative index
// (img.index(), 0..12, see `pixel_index`) is a fixed contract: switch on it, or use
// `visit_pixel_type` below, to reach the typed image. Pixel conversions live in
// "imaging/pixel_convert.h" (`convert_pixel`, `rgb32f_to_rgbe8`); the row-parallel copies
// in "imaging/parallel_copy.h"; tiled views in "imaging/tiled_view.h". Half channels hold an
// Imath::half and convert to float exactly; float and half channels may hold values
// outside [0, 1] (high dynamic range).

#include <boost/gil/extension/dynamic_image/any_image.hpp>
#include <boost/gil/extension/dynamic_image/any_image_view.hpp>
#include <boost/gil/gray.hpp>
#include <boost/gil/image.hpp>
#include <boost/gil/image_view.hpp>
#include <boost/gil/image_view_factory.hpp>
#include <boost/gil/rgb.hpp>
#include <boost/gil/rgba.hpp>
#include <boost/gil/typedefs.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/mp11/list.hpp>

#include <Imath/half.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace boost::gil {

// The shared exponent of an rgbe pixel: a colour tag of the library's own, so that to
// Boost.GIL an rgbe8 pixel is neither rgb nor rgba.
struct exponent_t {};

// Imath::half's float constructor is not constexpr; build the range ends from bit patterns.
template <>
struct float_point_zero<Imath::half> {
    static constexpr Imath::half apply() { return Imath::half(Imath::half::FromBits, 0x0000); }
};
template <>
struct float_point_one<Imath::half> {
    static constexpr Imath::half apply() { return Imath::half(Imath::half::FromBits, 0x3C00); }
};

using float16_t = scoped_channel_value<Imath::half, float_point_zero<Imath::half>, float_point_one<Imath::half>>;

using rgbe_t = mp11::mp_list<red_t, green_t, blue_t, exponent_t>;
using rgbe_layout_t = layout<rgbe_t>;

} // namespace boost::gil

namespace gilext {

namespace gil = boost::gil;

using half = Imath::half;

// Channel types.
using bits8_t = std::uint8_t;
using bits16_t = std::uint16_t;
using half_t = gil::float16_t;
using float32_t = gil::float32_t;

// The 13 pixel types, in alternative order.
using gray8_pixel_t = gil::pixel<bits8_t, gil::gray_layout_t>;
using rgbe8_pixel_t = gil::pixel<bits8_t, gil::rgbe_layout_t>;
using rgb8_pixel_t = gil::pixel<bits8_t, gil::rgb_layout_t>;
using rgba8_pixel_t = gil::pixel<bits8_t, gil::rgba_layout_t>;
using gray16_pixel_t = gil::pixel<bits16_t, gil::gray_layout_t>;
using rgb16_pixel_t = gil::pixel<bits16_t, gil::rgb_layout_t>;
using rgba16_pixel_t = gil::pixel<bits16_t, gil::rgba_layout_t>;
using rgb16f_pixel_t = gil::pixel<half_t, gil::rgb_layout_t>;
using rgba16f_pixel_t = gil::pixel<half_t, gil::rgba_layout_t>;
using gray32f_pixel_t = gil::pixel<float32_t, gil::gray_layout_t>;
using rgb32f_pixel_t = gil::pixel<float32_t, gil::rgb_layout_t>;
using rgba32f_pixel_t = gil::pixel<float32_t, gil::rgba_layout_t>;
using gray16f_pixel_t = gil::pixel<half_t, gil::gray_layout_t>;

using pixel_types = boost::mp11::mp_list<gray8_pixel_t, rgbe8_pixel_t, rgb8_pixel_t, rgba8_pixel_t,
    gray16_pixel_t, rgb16_pixel_t, rgba16_pixel_t, rgb16f_pixel_t, rgba16f_pixel_t, gray32f_pixel_t,
    rgb32f_pixel_t, rgba32f_pixel_t, gray16f_pixel_t>;

inline constexpr int pixel_type_count = 13;

// Alternative indices, the contract of every dynamic image and view.
enum pixel_index : int {
    gray8_index = 0,
    rgbe8_index = 1,
    rgb8_index = 2,
    rgba8_index = 3,
    gray16_index = 4,
    rgb16_index = 5,
    rgba16_index = 6,
    rgb16f_index = 7,
    rgba16f_index = 8,
    gray32f_index = 9,
    rgb32f_index = 10,
    rgba32f_index = 11,
    gray16f_index = 12,
};

template <int I>
using pixel_at = boost::mp11::mp_at_c<pixel_types, I>;

template <typename P>
inline constexpr int pixel_index_of = int(boost::mp11::mp_find<pixel_types, std::remove_cv_t<P>>::value);

// Short labels in alternative order ("gray8", "rgbe8", ...).
const char* pixel_type_name(int index) noexcept;

// Images (interleaved, std::allocator) and plain, const and step views per pixel type.
template <typename P>
using image_of = gil::image<P, false, std::allocator<unsigned char>>;
template <typename P>
using view_of = typename image_of<P>::view_t;
template <typename P>
using const_view_of = typename image_of<P>::const_view_t;
template <typename P>
using step_view_of = typename gil::dynamic_x_step_type<view_of<P>>::type;
template <typename P>
using const_step_view_of = typename gil::dynamic_x_step_type<const_view_of<P>>::type;

#define GILEXT_DEFINE_IMAGE_TYPEDEFS(name)                                                      \
    using name##_image_t = image_of<name##_pixel_t>;                                          \
    using name##_view_t = view_of<name##_pixel_t>;                                            \
    using name##c_view_t = const_view_of<name##_pixel_t>;                                     \
    using name##_step_view_t = step_view_of<name##_pixel_t>;                                  \
    using name##c_step_view_t = const_step_view_of<name##_pixel_t>;

GILEXT_DEFINE_IMAGE_TYPEDEFS(gray8)
GILEXT_DEFINE_IMAGE_TYPEDEFS(rgbe8)
GILEXT_DEFINE_IMAGE_TYPEDEFS(rgb8)
GILEXT_DEFINE_IMAGE_TYPEDEFS(rgba8)
GILEXT_DEFINE_IMAGE_TYPEDEFS(gray16)
GILEXT_DEFINE_IMAGE_TYPEDEFS(rgb16)
GILEXT_DEFINE_IMAGE_TYPEDEFS(rgba16)
GILEXT_DEFINE_IMAGE_TYPEDEFS(rgb16f)
GILEXT_DEFINE_IMAGE_TYPEDEFS(rgba16f)
GILEXT_DEFINE_IMAGE_TYPEDEFS(gray32f)
GILEXT_DEFINE_IMAGE_TYPEDEFS(rgb32f)
GILEXT_DEFINE_IMAGE_TYPEDEFS(rgba32f)
GILEXT_DEFINE_IMAGE_TYPEDEFS(gray16f)

#undef GILEXT_DEFINE_IMAGE_TYPEDEFS

template <template <typename> class F>
using per_pixel_type = boost::mp11::mp_transform<F, pixel_types>;

// The dynamic image and the dynamic views, alternatives in the order of `pixel_types`.
using any_image_t = boost::mp11::mp_rename<per_pixel_type<image_of>, gil::any_image>;
using any_image_view_t = boost::mp11::mp_rename<per_pixel_type<view_of>, gil::any_image_view>;
using any_image_const_view_t = boost::mp11::mp_rename<per_pixel_type<const_view_of>, gil::any_image_view>;
using any_step_view_t = boost::mp11::mp_rename<per_pixel_type<step_view_of>, gil::any_image_view>;
using any_step_const_view_t = boost::mp11::mp_rename<per_pixel_type<const_step_view_of>, gil::any_image_view>;

static_assert(std::is_same_v<any_image_t::view_t, any_image_view_t>);
static_assert(std::is_same_v<any_image_t::const_view_t, any_image_const_view_t>);

// What a pixel type is made of.
enum class colour_model { gray, rgb, rgba, rgbe };
enum class channel_kind { u8, u16, f16, f32 };

template <typename P>
struct pixel_traits {
    using pixel_type = std::remove_cv_t<P>;
    using channel_type = typename gil::channel_type<pixel_type>::type;
    using colour_space = typename gil::color_space_type<pixel_type>::type;

    static constexpr int index = pixel_index_of<pixel_type>;
    static constexpr int channels = int(gil::num_channels<pixel_type>::value);
    static constexpr colour_model model = std::is_same_v<colour_space, gil::rgbe_t> ? colour_model::rgbe
        : std::is_same_v<colour_space, gil::rgba_t>                                 ? colour_model::rgba
        : std::is_same_v<colour_space, gil::rgb_t>                                  ? colour_model::rgb
                                                                                    : colour_model::gray;
    static constexpr channel_kind channel = std::is_same_v<channel_type, bits8_t> ? channel_kind::u8
        : std::is_same_v<channel_type, bits16_t>                                  ? channel_kind::u16
        : std::is_same_v<channel_type, half_t>                                    ? channel_kind::f16
                                                                                  : channel_kind::f32;
    // Float and half channels may hold values outside [0, 1]; rgbe8 holds any non-negative colour.
    static constexpr bool high_dynamic_range = channel == channel_kind::f16 || channel == channel_kind::f32
        || model == colour_model::rgbe;
};

// Calls f(std::type_identity<P>{}) for the pixel type P at `index` and returns its result.
// The index must be 0..12.
template <typename F>
decltype(auto) visit_pixel_type(int index, F&& f)
{
    return boost::mp11::mp_with_index<pixel_type_count>(std::size_t(index), [&](auto I) -> decltype(auto) {
        return std::forward<F>(f)(std::type_identity<pixel_at<decltype(I)::value>>{});
    });
}

// Calls f(std::integral_constant<std::size_t, I>{}, alternative) for the alternative I that the
// dynamic view or image `v` holds, and returns its result.
template <typename AnyVariant, typename F>
decltype(auto) with_alternative(AnyVariant& v, F&& f)
{
    using list = boost::mp11::mp_rename<std::remove_const_t<AnyVariant>, boost::mp11::mp_list>;
    return boost::mp11::mp_with_index<boost::mp11::mp_size<list>::value>(v.index(), [&](auto I) -> decltype(auto) {
        return std::forward<F>(f)(I, boost::variant2::unsafe_get<decltype(I)::value>(v));
    });
}

// Width and height of the held alternative.
inline gil::point_t dimensions(const any_image_t& img) { return img.dimensions(); }

// A new dynamic image of pixel type `index`, width x height, rows packed; an index outside
// 0..12 raises std::out_of_range.
any_image_t make_any_image(int index, std::ptrdiff_t width, std::ptrdiff_t height);

} // namespace gilext
