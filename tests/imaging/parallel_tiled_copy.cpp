// Tile-blocked copies, tiled views, and tiled views into float luminance.

#include "imaging/parallel_tiled_copy.h"

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

using namespace gilext;
using gilext::test::tiled_fixture;
using gilext::test::view_bytes;

namespace {

TEST(tiled_view, addresses_pixels_tile_by_tile)
{
    // Storage is counted in 256-pixel tiles: 33 columns need 3 tiles across and 20 rows need 2
    // tiles down, giving 3 * 2 * 256 pixels.
    tiled_fixture<gray16_pixel_t> t(33, 20);
    EXPECT_EQ(t.tiles.size(), 3u * 2u * 256u);
    // Each stored pixel gets its own storage index as its value, so reading a pixel reveals where
    // it is stored.
    for (std::size_t i = 0; i < t.tiles.size(); ++i) t.tiles[i] = gray16_pixel_t(std::uint16_t(i));
    const auto v = t.view();
    // (32, 16) is at the start of tile column 2, row 1, which is tile 1 * 3 + 2 = 5, giving 5 *
    // 256 = 1280. For (5, 17): tile 3, offset 1 * 16 + 5, giving 768 + 21 = 789.
    EXPECT_EQ(int(v(32, 16)[0]), 1280);
    EXPECT_EQ(int(v(5, 17)[0]), 789);
    EXPECT_EQ(int(v(16, 0)[0]), 256);
    // Inside a tile the pixels are row-major with 16 per row, so (1, 1) is offset 17.
    EXPECT_EQ(int(v(1, 1)[0]), 17);
    tiled_fixture<gray8_pixel_t> one(1, 1);
    // Even a single pixel takes a whole tile.
    EXPECT_EQ(one.tiles.size(), 256u);
}

TEST(tiled_view, flipped_view_reads_the_last_row_first)
{
    tiled_fixture<gray16_pixel_t> t(3, 19);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 3; ++x) t.view()(x, y) = gray16_pixel_t(std::uint16_t(100 * y + x));
    const any_tiled_image_view_t flipped = flipped_up_down_view(any_tiled_image_view_t(t.view()));
    ASSERT_EQ(flipped.index(), std::size_t(gray16_index));
    const auto& f = boost::variant2::get<gray16_index>(flipped);
    // The flip maps view row y to source row 18 - y: (0, 0) reads source (0, 18) = 1800, and (1,
    // 3) reads source (1, 15) = 1501.
    EXPECT_EQ(int(f(0, 0)[0]), 1800);
    EXPECT_EQ(int(f(2, 18)[0]), 2);
    EXPECT_EQ(int(f(1, 3)[0]), 1501);
}

// A view without rows or columns has no last row to start from: flipped, it stays as it is.
TEST(tiled_view, flipped_empty_view_keeps_its_size)
{
    // Zero width, zero height and both.
    const struct {
        std::ptrdiff_t w, h;
    } cases[] = {{0, 0}, {5, 0}, {0, 7}};
    for (const auto& c : cases) {
        tiled_fixture<gray16_pixel_t> t(c.w, c.h);
        const any_tiled_image_view_t flipped = flipped_up_down_view(any_tiled_image_view_t(t.view()));
        ASSERT_EQ(flipped.index(), std::size_t(gray16_index));
        const auto& f = boost::variant2::get<gray16_index>(flipped);
        EXPECT_EQ(f.width(), c.w);
        EXPECT_EQ(f.height(), c.h);
    }
}

// A 17 x 17 source into a larger destination: every source pixel lands once, nothing else moves.
TEST(parallel_tiled_copy, copies_the_source_area_only)
{
    // At 17 x 17 the source spans two tiles each way, with a last tile holding a single column and
    // a single row. The destination is larger in both directions.
    tiled_fixture<rgb16_pixel_t> src(17, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) src.view()(x, y) = rgb16_pixel_t(std::uint16_t(x), std::uint16_t(y), 5);
    rgb16_image_t dst(20, 19);
    gil::fill_pixels(gil::view(dst), rgb16_pixel_t(9, 9, 9));
    parallel_tiled_copy_pixels(src.view(), gil::view(dst));
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 20; ++x) {
            // Pixels outside the 17 x 17 area must keep the fill value 9.
            const rgb16_pixel_t expected = x < 17 && y < 17 ? rgb16_pixel_t(std::uint16_t(x), std::uint16_t(y), 5) : rgb16_pixel_t(9, 9, 9);
            ASSERT_EQ(gil::view(dst)(x, y), expected) << x << "," << y;
        }
}

TEST(parallel_tiled_copy, linear_into_tiled_and_back_is_exact_for_every_type)
{
    for (int k = 0; k < pixel_type_count; ++k) {
        const any_image_t src = test::random_image(k, 37, 21, unsigned(k) + 50u);
        with_alternative(src, [&](auto, const auto& img) {
            using P = typename std::decay_t<decltype(img)>::value_type;
            // 37 x 21 leaves partly used tiles on the right and bottom, and the copy into tiles
            // and back must still be byte-exact for every type.
            tiled_fixture<P> tiled(37, 21);
            parallel_tiled_copy_pixels(gil::const_view(img), tiled.view());
            image_of<P> back(37, 21);
            parallel_tiled_copy_pixels(tiled.view(), gil::view(back));
            EXPECT_EQ(view_bytes(gil::const_view(back)), view_bytes(gil::const_view(img))) << pixel_type_name(k);
        });
    }
}

TEST(parallel_tiled_copy, height_zero_writes_nothing)
{
    tiled_fixture<gray8_pixel_t> src(5, 0);
    gray8_image_t dst(5, 2);
    gil::fill_pixels(gil::view(dst), gray8_pixel_t(3));
    parallel_tiled_copy_pixels(src.view(), gil::view(dst));
    tiled_fixture<gray8_pixel_t> narrow(0, 5);
    parallel_tiled_copy_pixels(narrow.view(), gil::view(dst));
    // Both empty sources, zero rows and then zero columns, leave all 10 destination bytes at 3.
    EXPECT_EQ(view_bytes(gil::const_view(dst)), std::vector<std::uint8_t>(10, 3));
}

// The texture preview: every tiled type, upside down, read as rgb8.
class tiled_preview : public ::testing::TestWithParam<int> {};

TEST_P(tiled_preview, upside_down_rgb8_equals_per_pixel_conversion)
{
    const int k = GetParam();
    constexpr int w = 35, h = 23;
    const any_image_t linear = test::random_image(k, w, h, 900u + unsigned(k));
    with_alternative(linear, [&](auto, const auto& img) {
        using P = typename std::decay_t<decltype(img)>::value_type;
        tiled_fixture<P> tiled(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) tiled.view()(x, y) = gil::const_view(img)(x, y);
        // The flipped variant is converted to rgb8 lazily, so the parallel copy reads through both
        // the flip and the conversion.
        const any_tiled_image_view_t flipped = flipped_up_down_view(any_tiled_image_view_t(tiled.view()));
        rgb8_image_t dst(w, h);
        parallel_tiled_copy_pixels(gilext::color_converted_view<rgb8_pixel_t>(flipped), gil::view(dst));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                rgb8_pixel_t expected;
                // Destination row y must hold the converted source row h - 1 - y.
                convert_pixel(gil::const_view(img)(x, h - 1 - y), expected);
                ASSERT_EQ(gil::view(dst)(x, y), expected) << x << "," << y;
            }
    });
}

INSTANTIATE_TEST_SUITE_P(all, tiled_preview, ::testing::Range(0, pixel_type_count),
    [](const auto& info) { return std::string(pixel_type_name(info.param)); });

// Tiled views into float luminance: every type, parallel equals the per-pixel conversion,
// and origins and steps other than (0, 0) and (1, 1) are honoured.
TEST(tiled_luminance, every_type_parallel_equals_per_pixel_conversion)
{
    constexpr int w = 257, h = 131;
    for (int k = 0; k < pixel_type_count; ++k) {
        const any_image_t linear = test::random_image(k, w, h, 700u + unsigned(k));
        with_alternative(linear, [&](auto, const auto& img) {
            using P = typename std::decay_t<decltype(img)>::value_type;
            tiled_fixture<P> tiled(w, h);
            parallel_tiled_copy_pixels(gil::const_view(img), tiled.view());
            gray32f_image_t lum(w, h);
            // The tiled view is wrapped in the variant so the gray32f conversion and the copy
            // dispatch on its alternative.
            v_parallel_copy_pixels(gilext::color_converted_view<gray32f_pixel_t>(any_tiled_image_view_t(tiled.view())),
                gil::view(lum));
            gray32f_image_t expected(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) convert_pixel(gil::const_view(img)(x, y), gil::view(expected)(x, y));
            EXPECT_EQ(view_bytes(gil::const_view(lum)), view_bytes(gil::const_view(expected))) << pixel_type_name(k);
        });
    }
}

TEST(tiled_luminance, origin_and_steps_select_the_pixels)
{
    tiled_fixture<gray32f_pixel_t> t(40, 40);
    // Each value encodes its position as 1000 * y + x, so the result shows which image pixel was
    // read.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) t.view()(x, y) = gray32f_pixel_t(float32_t{float(1000 * y + x)});
    // origin (3, 30), steps (2, -3): view pixel (x, y) is image pixel (3 + 2x, 30 - 3y)
    using view_t = tiled_view_of<gray32f_pixel_t>;
    // The locator reuses the fixture's dereference function, so this 4 x 5 view reads the same
    // tiles. View (1, 2) reads image (5, 24), which holds 24005, and the last row, y = 4, reads
    // image row 18.
    const view_t v(4, 5, view_t::locator({3, 30}, {2, -3}, t.view().xy_at(0, 0).deref_fn()));
    gray32f_image_t lum(4, 5);
    v_parallel_copy_pixels(gilext::color_converted_view<gray32f_pixel_t>(any_tiled_image_view_t(v)), gil::view(lum));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(float(gil::view(lum)(x, y)[0]), float(1000 * (30 - 3 * y) + 3 + 2 * x));
}

} // namespace
