// Row-parallel converting copies: the gray8, gray32f, rgb8 and channel families, their
// dynamic dispatch and its refusals, and the geometry of step-view sources.

#include "imaging/parallel_copy.h"

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace gilext;
using gilext::test::random_image;
using gilext::test::view_bytes;

namespace {

// Unequal sides, so the quarter-turn test gets a destination of a different shape (131 x 257), and
// an x/y mix-up there would index outside the source.
constexpr std::ptrdiff_t W = 257, H = 131;

// The same conversion pixel by pixel on the calling thread: source pixel (sx(x, y), sy(x, y))
// into destination pixel (x, y).
template <typename D, typename SrcView>
image_of<D> serial_copy(const SrcView& src, std::ptrdiff_t w, std::ptrdiff_t h, auto&& at)
{
    // The zero fill is never seen in the result, because the loops below write every destination
    // pixel.
    image_of<D> out(w, h, 0);
    // Rows are visited in order on one thread, so this result is the reference the row-parallel
    // copies are compared against. The `at` mapping picks the source pixel for each destination
    // position.
    for (std::ptrdiff_t y = 0; y < h; ++y)
        for (std::ptrdiff_t x = 0; x < w; ++x) convert_pixel(at(src, x, y), gil::view(out)(x, y));
    return out;
}

// Identity mapping, for tests whose destination has the source's shape and orientation.
auto same_position = [](const auto& v, std::ptrdiff_t x, std::ptrdiff_t y) { return v(x, y); };

// The parameter is a pixel type index, from 0 to pixel_type_count - 1 (see the instantiation
// below).
class every_pixel_type : public ::testing::TestWithParam<int> {};

TEST_P(every_pixel_type, into_gray8_parallel_equals_serial)
{
    // The seed differs per type and per test, so each instance gets its own random data.
    const any_image_t src = random_image(GetParam(), W, H, 1000u + unsigned(GetParam()));
    // The destination is held as a variant, so the copy goes through the dynamic dispatch. The
    // index check afterwards confirms the alternative was not replaced.
    any_image_t dst(gray8_image_t(W, H));
    v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(gil::const_view(src)), gil::view(dst));
    ASSERT_EQ(dst.index(), gray8_index);
    // with_alternative hands the lambda the concrete image inside src, so the reference is built
    // with the static pixel type.
    const auto expected = with_alternative(src, [](auto, const auto& img) {
        return serial_copy<gray8_pixel_t>(gil::const_view(img), W, H, same_position);
    });
    // Raw bytes are compared, so any rounding difference between the parallel and serial paths
    // fails the test.
    EXPECT_EQ(view_bytes(gil::view(dst)), view_bytes(gil::const_view(expected)));
}

TEST_P(every_pixel_type, into_gray32f_parallel_equals_serial)
{
    any_image_t src = random_image(GetParam(), W, H, 2000u + unsigned(GetParam()));
    gray32f_image_t dst(W, H), from_mutable(W, H);
    v_parallel_copy_pixels_to_gray32f(gil::const_view(src), gil::view(dst));
    // The same copy from a mutable view must give identical bytes, so both the const and the
    // non-const source paths are exercised.
    v_parallel_copy_pixels_to_gray32f(gil::view(src), gil::view(from_mutable));
    EXPECT_EQ(view_bytes(gil::const_view(from_mutable)), view_bytes(gil::const_view(dst)));
    const auto expected = with_alternative(src, [](auto, const auto& img) {
        return serial_copy<gray32f_pixel_t>(gil::const_view(img), W, H, same_position);
    });
    EXPECT_EQ(view_bytes(gil::const_view(dst)), view_bytes(gil::const_view(expected)));
}

TEST_P(every_pixel_type, rotated_into_rgb8_parallel_equals_serial)
{
    const any_image_t src = random_image(GetParam(), W, H, 3000u + unsigned(GetParam()));
    // The destination is H wide and W high, because rotating the W x H source by a quarter turn
    // produces an H x W image.
    rgb8_image_t dst(H, W); // a quarter turn swaps the sides
    const any_step_const_view_t rotated = rotated90ccw_view(gil::const_view(src));
    // Rotation must keep the alternative index, so the step view still carries the source's pixel
    // type.
    ASSERT_EQ(rotated.index(), std::size_t(GetParam()));
    v_parallel_copy_pixels_to_rgb8(rotated, gil::view(dst));
    // new pixel (x, y) is source pixel (W - 1 - y, x)
    const auto expected = with_alternative(src, [](auto, const auto& img) {
        // Width and height are passed as H and W. With the mapping below, destination (0, 0) reads
        // source (256, 0), the right end of the first source row.
        return serial_copy<rgb8_pixel_t>(gil::const_view(img), H, W,
            [](const auto& v, std::ptrdiff_t x, std::ptrdiff_t y) { return v(W - 1 - y, x); });
    });
    EXPECT_EQ(view_bytes(gil::const_view(dst)), view_bytes(gil::const_view(expected)));
}

TEST_P(every_pixel_type, last_channel_into_gray8_parallel_equals_serial)
{
    const any_image_t src = random_image(GetParam(), W, H, 4000u + unsigned(GetParam()));
    // The index of the last channel: 3 for a four-channel type, 0 for a gray type.
    const int n = int(src.num_channels()) - 1;
    any_image_t dst(gray8_image_t(W, H));
    v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(gilext::nth_channel_view(gil::const_view(src), n)),
        gil::view(dst));
    // the channel alone, as a one-channel pixel of its own type, converted to gray8
    const auto expected = with_alternative(src, [n](auto, const auto& img) {
        using P = typename std::decay_t<decltype(img)>::value_type;
        using C = typename pixel_traits<P>::channel_type;
        // The reference wraps the chosen channel in a one-channel gray pixel of the same channel
        // type C, so it is converted by the channel rules rather than by luminance or alpha
        // weighting.
        return serial_copy<gray8_pixel_t>(gil::const_view(img), W, H, [n](const auto& v, std::ptrdiff_t x, std::ptrdiff_t y) {
            return gil::pixel<C, gil::gray_layout_t>(C(v(x, y)[n]));
        });
    });
    EXPECT_EQ(view_bytes(gil::view(dst)), view_bytes(gil::const_view(expected)));
}

// One instance per pixel type, each named by pixel_type_name.
INSTANTIATE_TEST_SUITE_P(all, every_pixel_type, ::testing::Range(0, pixel_type_count),
    [](const auto& info) { return std::string(pixel_type_name(info.param)); });

TEST(channel_copy, masks_from_four_channel_images)
{
    // The helper takes channel 3 of every pixel, converts it to gray8 and returns the mask bytes.
    auto mask_of = [](const any_image_t& img) {
        any_image_t mask(gray8_image_t(img.width(), img.height()));
        v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(gilext::nth_channel_view(gil::const_view(img), 3)),
            gil::view(mask));
        return view_bytes(gil::view(mask));
    };
    rgba16_image_t a16(3, 1);
    // These 16-bit values bracket the 8-bit rounding point: 65535 gives 255, 129 gives 1 and 128
    // gives 0, matching 129 * 255 / 65535 ≈ 0.502 and 128 * 255 / 65535 ≈ 0.498.
    gil::view(a16)(0, 0) = rgba16_pixel_t(1, 2, 3, 65535);
    gil::view(a16)(1, 0) = rgba16_pixel_t(1, 2, 3, 129);
    gil::view(a16)(2, 0) = rgba16_pixel_t(1, 2, 3, 128);
    EXPECT_EQ(mask_of(any_image_t(a16)), (std::vector<std::uint8_t>{255, 1, 0}));

    rgba32f_image_t a32(2, 1);
    gil::view(a32)(0, 0) = rgba32f_pixel_t(float32_t{0.f}, float32_t{0.f}, float32_t{0.f}, float32_t{1.0f});
    gil::view(a32)(1, 0) = rgba32f_pixel_t(float32_t{0.f}, float32_t{0.f}, float32_t{0.f}, float32_t{0.5f});
    // Float alpha converts as a channel value, so 1.0 gives 255 and 0.5 gives 128.
    EXPECT_EQ(mask_of(any_image_t(a32)), (std::vector<std::uint8_t>{255, 128}));

    rgba16f_image_t a16f(2, 1);
    gil::view(a16f)(0, 0) = test::make_pixel<rgba16f_pixel_t>({0, 0, 0, 1.0});
    gil::view(a16f)(1, 0) = test::make_pixel<rgba16f_pixel_t>({0, 0, 0, 0.5});
    EXPECT_EQ(mask_of(any_image_t(a16f)), (std::vector<std::uint8_t>{255, 128}));

    rgbe8_image_t e(2, 1); // the exponent byte itself, not a decoded value
    gil::view(e)(0, 0) = rgbe8_pixel_t(9, 9, 9, 129);
    gil::view(e)(1, 0) = rgbe8_pixel_t(9, 9, 9, 3);
    // The exponent bytes 129 and 3 come through unchanged, so the channel copy does not apply the
    // shared-exponent decoding.
    EXPECT_EQ(mask_of(any_image_t(e)), (std::vector<std::uint8_t>{129, 3}));

    rgba8_image_t a8(2, 1);
    gil::view(a8)(0, 0) = rgba8_pixel_t(1, 2, 3, 77);
    gil::view(a8)(1, 0) = rgba8_pixel_t(1, 2, 3, 0);
    // Eight-bit alpha is copied as is, and 0 stays 0.
    EXPECT_EQ(mask_of(any_image_t(a8)), (std::vector<std::uint8_t>{77, 0}));
}

// ---- refusals ---------------------------------------------------------------------------

struct refusal_case {
    const char* entry;
    // Each of the other pixel types, used as a destination, must be refused.
    int accepted; // the one destination alternative the entry point writes
    // The call performs one entry point's copy into the given destination view.
    std::function<void(const any_image_view_t&)> call;
};

class refused_destination : public ::testing::TestWithParam<refusal_case> {};

TEST_P(refused_destination, throws_bad_cast_and_leaves_the_destination_unchanged)
{
    const refusal_case& c = GetParam();
    for (int j = 0; j < pixel_type_count; ++j) {
        // The destination is 5 x 4, the size of the sources below, and its random fill gives a
        // snapshot to compare against.
        any_image_t dst = random_image(j, 5, 4, 77u + unsigned(j));
        const auto before = view_bytes(gil::view(dst));
        // For the accepted type the copy must succeed, and its bytes must differ from the random
        // fill they replaced.
        if (j == c.accepted) {
            EXPECT_NO_THROW(c.call(gil::view(dst))) << pixel_type_name(j);
            EXPECT_NE(view_bytes(gil::view(dst)), before) << pixel_type_name(j);
            continue;
        }
        try {
            c.call(gil::view(dst));
            // Reached only if a refused destination did not throw.
            ADD_FAILURE() << c.entry << " accepted " << pixel_type_name(j);
        } catch (const std::bad_cast& e) {
            // The exception must carry the same message as a default-constructed std::bad_cast.
            EXPECT_STREQ(e.what(), std::bad_cast().what());
        }
        // Checked whether or not the call threw, so a refusal may not write any rows before
        // throwing.
        EXPECT_EQ(view_bytes(gil::view(dst)), before) << pixel_type_name(j);
    }
}

// Sources are built once at namespace scope, with fixed seeds, and shared by every case.
const any_image_t refusal_source = random_image(rgba16_index, 5, 4, 5u);
const gray8_image_t gray_source = [] {
    gray8_image_t img(5, 4);
    gilext::test::fill_random(gil::view(img), 6u);
    return img;
}();
const rgb8_image_t rgb_source = [] {
    rgb8_image_t img(5, 4);
    gilext::test::fill_random(gil::view(img), 7u);
    return img;
}();

// Three entry points accept only a gray8 destination and one accepts only rgb8. The channel case
// reads channel 1 of the rgba16 source.
const refusal_case refusal_cases[] = {
    {"gray8 copy of any type", gray8_index,
        [](const any_image_view_t& d) {
            v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(gil::const_view(refusal_source)), d);
        }},
    {"channel copy", gray8_index,
        [](const any_image_view_t& d) {
            v_parallel_copy_pixels(
                gilext::color_converted_view<gray8_pixel_t>(gilext::nth_channel_view(gil::const_view(refusal_source), 1)), d);
        }},
    {"gray buffer copy", gray8_index, [](const any_image_view_t& d) { v_parallel_copy_pixels(gil::const_view(gray_source), d); }},
    {"rgb buffer copy", rgb8_index, [](const any_image_view_t& d) { v_parallel_copy_pixels(gil::const_view(rgb_source), d); }},
};

// Cases are named by position because the entry descriptions contain spaces, which test names
// cannot hold.
INSTANTIATE_TEST_SUITE_P(entry_points, refused_destination, ::testing::ValuesIn(refusal_cases),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- geometry -------------------------------------------------------------------------------

TEST(copy_geometry, height_zero_and_width_zero_write_nothing)
{
    gray8_image_t dst(4, 3);
    // The fill value 9 lets the test detect any write from an empty source.
    gil::fill_pixels(gil::view(dst), gray8_pixel_t(9));
    const auto before = view_bytes(gil::const_view(dst));

    // A source with zero rows, then one with zero columns, must leave the 4 x 3 destination
    // untouched.
    rgb16_image_t no_rows(4, 0);
    v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(gil::const_view(no_rows)), gil::view(dst));
    EXPECT_EQ(view_bytes(gil::const_view(dst)), before);

    rgb16_image_t no_columns(0, 3);
    v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(gil::const_view(no_columns)), gil::view(dst));
    EXPECT_EQ(view_bytes(gil::const_view(dst)), before);

    // The default image is checked in any_image.default_is_an_empty_gray8_image below.
    any_image_t empty; // default: gray8, 0 x 0
    // The variant copy of dst routes the empty-source case through a dynamic destination as well.
    any_image_t any_dst(dst);
    v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(gil::const_view(empty)), gil::view(any_dst));
    EXPECT_EQ(view_bytes(gil::view(any_dst)), before);
}

TEST(copy_geometry, mirrored_step_view_reverses_each_row)
{
    rgb8_image_t img(5, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) gil::view(img)(x, y) = rgb8_pixel_t(std::uint8_t(x), std::uint8_t(y), 7);
    // The flip produces a step view with a negative x step, wrapped in the step-view variant,
    // which still reports rgb8.
    const any_step_const_view_t mirrored(gil::flipped_left_right_view(gil::const_view(img)));
    ASSERT_EQ(mirrored.index(), std::size_t(rgb8_index));
    rgb8_image_t dst(5, 2);
    v_parallel_copy_pixels_to_rgb8(mirrored, gil::view(dst));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(gil::view(dst)(x, y), rgb8_pixel_t(std::uint8_t(4 - x), std::uint8_t(y), 7));
}

TEST(copy_geometry, destination_pixels_outside_the_source_stay)
{
    // The source is 3 x 2 inside a 5 x 4 destination. Its 65535 gray converts to 255, and every
    // other destination pixel must keep the fill value 1.
    gray16_image_t src(3, 2);
    gil::fill_pixels(gil::view(src), gray16_pixel_t(65535));
    gray8_image_t dst(5, 4);
    gil::fill_pixels(gil::view(dst), gray8_pixel_t(1));
    v_parallel_copy_pixels(gilext::color_converted_view<gray8_pixel_t>(gil::const_view(src)), gil::view(dst));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(int(gil::view(dst)(x, y)[0]), x < 3 && y < 2 ? 255 : 1) << x << "," << y;
}

TEST(buffer_copy, gray_copy_reads_the_first_width_bytes_of_each_row)
{
    // a decoded buffer of 3 x 2 pixels with 2 components: rows of 6 bytes
    const std::uint8_t buffer[12] = {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};
    // The row stride is 6 bytes but each row holds 3 gray8 pixels, so the last three bytes of
    // every row are skipped, giving 10, 11, 12 and 20, 21, 22.
    const gray8c_view_t src = gil::interleaved_view(3, 2, reinterpret_cast<const gray8_pixel_t*>(buffer), 6);
    any_image_t dst(gray8_image_t(3, 2));
    v_parallel_copy_pixels(src, gil::view(dst));
    EXPECT_EQ(view_bytes(gil::view(dst)), (std::vector<std::uint8_t>{10, 11, 12, 20, 21, 22}));
}

TEST(buffer_copy, rgb_copy_reproduces_the_bytes)
{
    // Same pixel type in and out, so the copy must reproduce the source bytes exactly.
    any_image_t dst(rgb8_image_t(rgb_source.width(), rgb_source.height()));
    v_parallel_copy_pixels(gil::const_view(rgb_source), gil::view(dst));
    EXPECT_EQ(view_bytes(gil::view(dst)), view_bytes(gil::const_view(rgb_source)));
}

// ---- dynamic images ---------------------------------------------------------------------

TEST(any_image, default_is_an_empty_gray8_image)
{
    const any_image_t img;
    EXPECT_EQ(img.index(), std::size_t(gray8_index));
    EXPECT_EQ(img.width(), 0);
    EXPECT_EQ(img.height(), 0);
    const auto v = gil::const_view(img);
    EXPECT_EQ(v.index(), std::size_t(gray8_index));
    // The default image's const view is an empty gray8 view.
    EXPECT_EQ(boost::variant2::get<gray8_index>(v).size(), 0u);
}

TEST(any_image, made_by_index)
{
    for (int k = 0; k < pixel_type_count; ++k) {
        // Every valid index yields an image of that alternative with the requested dimensions.
        // Indices one past the end and -1 throw std::out_of_range.
        const any_image_t img = make_any_image(k, 5, 2);
        EXPECT_EQ(img.index(), std::size_t(k));
        EXPECT_EQ(img.dimensions(), gil::point_t(5, 2));
    }
    EXPECT_THROW(make_any_image(pixel_type_count, 1, 1), std::out_of_range);
    EXPECT_THROW(make_any_image(-1, 1, 1), std::out_of_range);
}

TEST(any_image, views_and_copies_keep_the_alternative)
{
    for (int k = 0; k < pixel_type_count; ++k) {
        any_image_t img = random_image(k, 7, 3, unsigned(k));
        EXPECT_EQ(gil::view(img).index(), std::size_t(k));
        EXPECT_EQ(gil::const_view(img).index(), std::size_t(k));
        // The copy is checked for alternative, size and bytes here, and for separate storage
        // below.
        const any_image_t copy(img);
        EXPECT_EQ(copy.index(), std::size_t(k));
        EXPECT_EQ(copy.dimensions(), img.dimensions());
        // The const_cast only satisfies gil::view's non-const parameter; the copy is only read.
        EXPECT_EQ(view_bytes(gil::view(const_cast<any_image_t&>(copy))), view_bytes(gil::view(img)));
        with_alternative(img, [&](auto I, auto& a) {
            // decltype(I)::value is the compile-time alternative index. Different pixel addresses
            // show that the copy owns its own storage.
            EXPECT_NE(&gil::view(a)(0, 0), &gil::const_view(boost::variant2::get<decltype(I)::value>(copy))(0, 0));
        });
    }
}

} // namespace
