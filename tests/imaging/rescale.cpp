// The four-tap resampler: tap weights, edge modes, the six variants and their dispatch.

#include "imaging/rescale.h"

#include "imaging/simd_level.h"
#include "os/cpu_level.h"
#include "pixel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace gilext;
using gilext::test::random_image;
using gilext::test::view_bytes;

namespace {

// The expected taps of one destination column: first_column is the source column tap 0 reads, w
// the four weights.
struct tap_case {
    int src_width, dst_width, x;
    int first_column;
    float w[4];
};

// Tables built for 1, 3 and 4 lanes must have one entry per destination column and carry each
// weight unchanged in every lane, and the four weights must sum to 1.
TEST(rescale_taps, weights_of_the_truncated_gaussian)
{
    const tap_case cases[] = {
        {10, 10, 5, 4, {0.1063f, 0.7873f, 0.1063f, 0.0f}},     // equal widths: x - 1 .. x + 2
        {10, 10, 0, -1, {0.1063f, 0.7873f, 0.1063f, 0.0f}},    // g = -1 exactly at column 0
        {20, 10, 5, 9, {0.0087f, 0.4913f, 0.4913f, 0.0087f}},  // halving: 2x - 1 .. 2x + 2
        {10, 20, 10, 3, {0.0015f, 0.2591f, 0.7046f, 0.0348f}}, // doubling, column 2m: m - 2 .. m + 1
        {10, 20, 11, 4, {0.0348f, 0.7046f, 0.2591f, 0.0015f}}, // column 2m + 1: m - 1 .. m + 2
    };
    for (const auto& c : cases) {
        rescale_taps<1> t1;
        rescale_taps<3> t3;
        rescale_taps<4> t4;
        make_rescale_taps(t1, c.src_width, c.dst_width);
        make_rescale_taps(t3, c.src_width, c.dst_width);
        make_rescale_taps(t4, c.src_width, c.dst_width);
        ASSERT_EQ(t1.size(), std::size_t(c.dst_width));
        ASSERT_EQ(t4.size(), std::size_t(c.dst_width));
        // The ratio passed is source over destination width: halving gives 2, and x = 5 starts at
        // 9; doubling gives 0.5, and x = 10 starts at 3, x = 11 at 4.
        EXPECT_EQ(rescale_first_column(c.x, float(c.src_width) / float(c.dst_width)), c.first_column);
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(t1[std::size_t(c.x)].w[k][0], c.w[k], 1e-4f) << c.src_width << "->" << c.dst_width << " x " << c.x << " tap " << k;
            // Exact equality: the wider tables hold the one-lane weight itself in each lane.
            for (int l = 0; l < 3; ++l) EXPECT_EQ(t3[std::size_t(c.x)].w[k][l], t1[std::size_t(c.x)].w[k][0]);
            for (int l = 0; l < 4; ++l) EXPECT_EQ(t4[std::size_t(c.x)].w[k][l], t1[std::size_t(c.x)].w[k][0]);
            sum += t1[std::size_t(c.x)].w[k][0];
        }
        // Weights summing to 1 are what keep a constant row constant under clamp and modulo in the
        // tests below.
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
}

// The table is resized to the destination width, from 17 entries to 3 and then to none; the data
// of a 4-lane table starts on a 16-byte boundary.
TEST(rescale_taps, table_is_resized_to_the_destination_width)
{
    rescale_taps<4> t(17);
    make_rescale_taps(t, 8, 3);
    EXPECT_EQ(t.size(), 3u);
    make_rescale_taps(t, 8, 0);
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(rescale_taps<4>(2).data()) % 16, 0u);
}

// clamp pins the tap to 0 .. width - 1, modulo wraps both ways (-6 in 5 gives 4, 7 gives 2), and
// skip gives -1 outside the row; the edge values 7 and -3 behave like skip.
TEST(rescale_edge_modes, source_column_of_a_tap)
{
    const struct { int t, width, edge, column; } cases[] = {
        {-2, 5, rescale_edge::clamp, 0}, {-1, 5, rescale_edge::clamp, 0}, {4, 5, rescale_edge::clamp, 4}, {5, 5, rescale_edge::clamp, 4}, {9, 5, rescale_edge::clamp, 4},
        {-1, 5, rescale_edge::modulo, 4}, {-5, 5, rescale_edge::modulo, 0}, {-6, 5, rescale_edge::modulo, 4}, {5, 5, rescale_edge::modulo, 0}, {7, 5, rescale_edge::modulo, 2},
        {-1, 5, rescale_edge::skip, -1}, {5, 5, rescale_edge::skip, -1}, {2, 5, rescale_edge::skip, 2}, {-1, 5, 7, -1}, {3, 5, -3, 3},
        // a source without columns drops every tap, under modulo too (no division by 0)
        {0, 0, rescale_edge::clamp, -1}, {-1, 0, rescale_edge::clamp, -1}, {0, 0, rescale_edge::modulo, -1}, {3, 0, rescale_edge::modulo, -1}, {0, 0, rescale_edge::skip, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rescale_source_column(c.t, c.width, c.edge), c.column) << c.t << " in " << c.width << " edge " << c.edge;
}

// Rescale of one gray8 row, returned as bytes.
std::vector<std::uint8_t> rescaled_row(const std::vector<std::uint8_t>& row, int dst_width, int edge)
{
    // A one-row gray8 image holding row, rescaled along x to dst_width.
    gray8_image_t src(std::ptrdiff_t(row.size()), 1), dst(dst_width, 1);
    for (std::size_t i = 0; i < row.size(); ++i) gil::view(src)(std::ptrdiff_t(i), 0)[0] = row[i];
    rescale_x(gil::const_view(src), gil::view(dst), edge);
    return view_bytes(gil::const_view(dst));
}

TEST(rescale_x, constant_row_under_each_edge_mode)
{
    const std::vector<std::uint8_t> white(16, 255);
    EXPECT_EQ(rescaled_row(white, 8, rescale_edge::clamp), std::vector<std::uint8_t>(8, 255));
    EXPECT_EQ(rescaled_row(white, 8, rescale_edge::modulo), std::vector<std::uint8_t>(8, 255)); // column -1 wraps to 15
    // Halving 16 to 8, column 0's taps start at -1 and column 7's end at 16; skip drops that
    // 0.0087 weight without spreading it over the other taps.
    std::vector<std::uint8_t> skipped(8, 255);
    skipped.front() = skipped.back() = 253; // 0.9913 * 255 + 0.5
    EXPECT_EQ(rescaled_row(white, 8, rescale_edge::skip), skipped);
    EXPECT_EQ(rescaled_row(white, 37, rescale_edge::clamp), std::vector<std::uint8_t>(37, 255));
}

TEST(rescale_x, modulo_wraps_the_last_column_to_the_first)
{
    // halving a row of 4: the last destination column takes 0.0087 of source column 0
    gray32f_image_t src(4, 1), dst(2, 1);
    for (int x = 0; x < 4; ++x) gil::view(src)(x, 0)[0] = x == 0 ? 1000.0f : 0.0f;
    rescale_x(gil::const_view(src), gil::view(dst), rescale_edge::modulo);
    // Column 1's taps are source columns 1 to 4, and 4 wraps to 0, so it takes the outer weight
    // 0.0087 of 1000.
    EXPECT_NEAR(float(gil::view(dst)(1, 0)[0]), 8.7f, 0.05f);
    // Column 0's taps are -1 to 2; -1 wraps to column 3, which is 0, and column 0 carries a middle
    // weight of 0.4913.
    EXPECT_NEAR(float(gil::view(dst)(0, 0)[0]), 491.3f, 0.05f);
}

// With equal widths the fourth weight is 0, so column x gets 0.1063, 0.7873 and 0.1063 of columns
// x - 1 .. x + 1; x runs 1 to 5 so that every tap stays inside the row.
TEST(rescale_x, equal_widths_blur_with_the_three_middle_taps)
{
    gray32f_image_t src(8, 1), dst(8, 1);
    for (int x = 0; x < 8; ++x) gil::view(src)(x, 0)[0] = float(x * x);
    rescale_x(gil::const_view(src), gil::view(dst), rescale_edge::clamp);
    for (int x = 1; x < 6; ++x)
        EXPECT_NEAR(float(gil::view(dst)(x, 0)[0]), 0.1063f * float((x - 1) * (x - 1)) + 0.7873f * float(x * x) + 0.1063f * float((x + 1) * (x + 1)), 0.01f) << x;
}

// Every source pixel has exponent byte 0 or 1, and the result must be all zero bytes, overwriting
// the 1, 2, 3, 4 fill.
TEST(rescale_x, rgbe8_with_exponent_0_or_1_is_black)
{
    rgbe8_image_t src(6, 3), dst(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) gil::view(src)(x, y) = rgbe8_pixel_t(255, 200, 100, std::uint8_t(x % 2));
    gil::fill_pixels(gil::view(dst), rgbe8_pixel_t(1, 2, 3, 4));
    rescale_x(gil::const_view(src), gil::view(dst), rescale_edge::clamp);
    EXPECT_EQ(view_bytes(gil::const_view(dst)), std::vector<std::uint8_t>(3 * 3 * 4, 0));
}

// A destination view shorter than the source writes only its own rows: rows h and below must keep
// the fill 7, and rows 0 .. h - 1 must equal a full-height rescale, so the source's extra rows are
// ignored.
TEST(rescale_x, empty_destinations_and_band_edges)
{
    gray16_image_t src(9, 40);
    gilext::test::fill_random(gil::view(src), 4u);
    for (int h : {0, 1, 16, 17, 33}) {
        gray16_image_t dst(5, 40);
        gil::fill_pixels(gil::view(dst), gray16_pixel_t(7));
        const auto top = gil::subimage_view(gil::view(dst), 0, 0, 5, h);
        rescale_x(gil::const_view(src), top, rescale_edge::clamp);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 5; ++x) {
                if (y >= h) ASSERT_EQ(int(gil::view(dst)(x, y)[0]), 7) << h << ": row " << y << " written";
            }
        // the rows that were asked for equal a full-height rescale's rows
        gray16_image_t full(5, 40);
        rescale_x(gil::const_view(src), gil::view(full), rescale_edge::clamp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 5; ++x) ASSERT_EQ(gil::view(dst)(x, y), gil::view(full)(x, y)) << h;
    }
    gray16_image_t zero_width(0, 4);
    // A destination with no columns writes nothing and must not fail.
    rescale_x(gil::const_view(src), gil::view(zero_width), rescale_edge::clamp); // nothing to write, nothing fails
}

// Rescaling the quarter-turned view along x is the rescale along y of the image.
TEST(rescale_x, rotated_step_views_rescale_along_y)
{
    // The quarter-turned views are 21 x 6 and 9 x 6, so rescaling them along x takes the 21 rows
    // of img to the 9 of out.
    rgba32f_image_t img(6, 21), out(6, 9);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 6; ++x) gil::view(img)(x, y) = rgba32f_pixel_t(float32_t{float(y * y)}, float32_t{float(x)}, float32_t{1.0f}, float32_t{float(x + y)});
    rescale_x(const_step_view_of<rgba32f_pixel_t>(gil::rotated90ccw_view(gil::const_view(img))),
        step_view_of<rgba32f_pixel_t>(gil::rotated90ccw_view(gil::view(out))), rescale_edge::clamp);
    // the transposed image rescaled along x, transposed back
    rgba32f_image_t t_img(21, 6), t_out(9, 6);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 6; ++x) gil::view(t_img)(y, x) = gil::view(img)(x, y);
    // The same rescale on an explicitly transposed copy must match out transposed, pixel for
    // pixel.
    rescale_x(gil::const_view(t_img), gil::view(t_out), rescale_edge::clamp);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(gil::view(out)(x, y), gil::view(t_out)(y, x)) << x << "," << y;
}

// ---- variants ----------------------------------------------------------------------------

template <typename P, typename SrcView, typename DstView>
using variant_fn = void (*)(const SrcView&, const DstView&, int);

// Level-2 variants only run when os::cpu_level() reaches 11, the value the dispatch test below
// forces for SIMD level 2.
bool avx_usable() { return os::cpu_level() >= 11; }

// Parameterised by pixel type index, one instance per pixel type.
class rescale_variants : public ::testing::TestWithParam<int> {};

// Three shapes cover downscaling under clamp, upscaling under modulo and skip on a narrow source;
// every variant must match variant 0's bytes exactly, so no SIMD path may change a single rounded
// value.
TEST_P(rescale_variants, all_six_write_identical_bytes)
{
    const int k = GetParam();
    for (const auto& [sw, sh, dw, edge] : {std::tuple{53, 37, 29, int(rescale_edge::clamp)}, std::tuple{53, 37, 91, int(rescale_edge::modulo)}, std::tuple{7, 20, 3, int(rescale_edge::skip)}}) {
        const any_image_t src = random_image(k, sw, sh, 11u * unsigned(k) + unsigned(sw));
        with_alternative(src, [&](auto, const auto& img) {
            using P = typename std::decay_t<decltype(img)>::value_type;
            using C = const_view_of<P>;
            using D = view_of<P>;
            // The six instantiations pair a level of 0 to 2 with a width of 4, 16 or 32, the same
            // pairs that appear as rescale_variant values in the dispatch tests.
            const variant_fn<P, C, D> variants[] = {&parallel_tiled_rescale_x<0, 4, C, D>, &parallel_tiled_rescale_x<1, 4, C, D>,
                &parallel_tiled_rescale_x<1, 16, C, D>, &parallel_tiled_rescale_x<2, 4, C, D>, &parallel_tiled_rescale_x<2, 16, C, D>,
                &parallel_tiled_rescale_x<2, 32, C, D>};
            image_of<P> reference(dw, sh);
            variants[0](gil::const_view(img), gil::view(reference), edge);
            const auto expected = view_bytes(gil::const_view(reference));
            for (int v = 1; v < 6; ++v) {
                // Variants 3 to 5 are the level-2 ones and are skipped on a CPU below that level.
                if (v >= 3 && !avx_usable()) continue;
                image_of<P> dst(dw, sh);
                variants[v](gil::const_view(img), gil::view(dst), edge);
                EXPECT_EQ(view_bytes(gil::const_view(dst)), expected) << pixel_type_name(k) << " variant " << v << " width " << dw;
            }
            // a step view whose horizontal step is the pixel size reads the same pixels
            image_of<P> stepped(dw, sh);
            // Subsampling by 1 gives step views over the same pixels, so the step-view path must
            // give the same bytes.
            parallel_tiled_rescale_x<1, 16>(const_step_view_of<P>(gil::subsampled_view(gil::const_view(img), 1, 1)),
                step_view_of<P>(gil::subsampled_view(gil::view(stepped), 1, 1)), edge);
            EXPECT_EQ(view_bytes(gil::const_view(stepped)), expected) << pixel_type_name(k) << " step view";
        });
    }
}

// Names each instance after its pixel type.
INSTANTIATE_TEST_SUITE_P(all, rescale_variants, ::testing::Range(0, pixel_type_count),
    [](const auto& info) { return std::string(pixel_type_name(info.param)); });

// ---- dispatch --------------------------------------------------------------------------

TEST(rescale_dispatch, variant_by_level_and_layout_class)
{
    // Level 0 and unknown levels such as 7 and -1 fall back to {0, 4}, and level 3 is treated as
    // 2. At level 1, 16, 32 and 64 give 16 while 30, 4 and 1 give 4; at level 2, 32 and 64 give
    // 32, 16 gives 16, and 12 and 1 give 4.
    const struct { int level, l; rescale_variant v; } cases[] = {
        {0, 64, {0, 4}}, {0, 16, {0, 4}}, {0, 1, {0, 4}}, {7, 64, {0, 4}}, {-1, 64, {0, 4}},
        {1, 1, {1, 4}}, {1, 4, {1, 4}}, {1, 16, {1, 16}}, {1, 32, {1, 16}}, {1, 64, {1, 16}}, {1, 30, {1, 4}},
        {2, 1, {2, 4}}, {2, 16, {2, 16}}, {2, 32, {2, 32}}, {2, 64, {2, 32}}, {2, 12, {2, 4}},
        {3, 16, {3 - 1, 16}}, {3, 64, {2, 32}}, {3, 4, {2, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_rescale_variant(c.level, c.l), c.v) << c.level << " / " << c.l;
}

// Read by forced, which is installed below as the CPU level source so each case can pretend to a
// level.
std::uint32_t forced_level = 0;
std::uint32_t forced() { return forced_level; }

// Views over a 64-byte-aligned buffer, at an offset from the aligned start.
struct aligned_buffer {
    // A 64 KiB block on a 64-byte boundary, released with std::free, which is how aligned_alloc
    // memory is freed.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> block{static_cast<std::uint8_t*>(std::aligned_alloc(64, 1 << 16)), &std::free};
    template <typename P>
    view_of<P> view(int w, int h, std::ptrdiff_t row_bytes, std::size_t offset)
    {
        // offset sets the alignment of the view's first pixel and row_bytes its row stride, both
        // independent of the width.
        return gil::interleaved_view(w, h, reinterpret_cast<P*>(block.get() + offset), row_bytes);
    }
};

// Each case builds views of chosen alignment and layout and checks the variant picked at each of
// the four forced SIMD levels; in every case level 3 picks the same as level 2.
TEST(rescale_dispatch, forced_levels_pick_the_variant_for_the_views)
{
    aligned_buffer a, b;
    struct views_case {
        const char* what;
        std::function<rescale_variant()> select;
        rescale_variant expected[4]; // at SIMD levels 0, 1, 2, 3
    };
    const views_case cases[] = {
        {"1 x 1 gray8", [&] { return select_rescale_variant(gray8c_view_t(a.view<gray8_pixel_t>(1, 1, 1, 0)), a.view<gray8_pixel_t>(1, 1, 1, 64)); },
            {{0, 4}, {1, 4}, {2, 4}, {2, 4}}},
        {"packed and 64-byte aligned", [&] { return select_rescale_variant(rgba8c_view_t(a.view<rgba8_pixel_t>(8, 4, 32, 0)), b.view<rgba8_pixel_t>(4, 4, 16, 0)); },
            {{0, 4}, {1, 16}, {2, 32}, {2, 32}}},
        {"16 packed bytes", [&] { return select_rescale_variant(gray8c_view_t(a.view<gray8_pixel_t>(4, 4, 4, 0)), b.view<gray8_pixel_t>(32, 4, 32, 0)); },
            {{0, 4}, {1, 16}, {2, 16}, {2, 16}}},
        {"rows of 30 bytes", [&] { return select_rescale_variant(rgb8c_view_t(a.view<rgb8_pixel_t>(10, 3, 64, 32)), b.view<rgb8_pixel_t>(64, 3, 192, 0)); },
            {{0, 4}, {1, 4}, {2, 4}, {2, 4}}},
        {"address a multiple of 8 only", [&] { return select_rescale_variant(gray32fc_view_t(a.view<gray32f_pixel_t>(64, 4, 256, 8)), b.view<gray32f_pixel_t>(64, 4, 256, 0)); },
            {{0, 4}, {1, 4}, {2, 4}, {2, 4}}},
        {"quarter-turned rgba32f", [&] {
             const auto s = a.view<rgba32f_pixel_t>(8, 8, 128, 0);
             const auto d = b.view<rgba32f_pixel_t>(8, 8, 128, 0);
             return select_rescale_variant(const_step_view_of<rgba32f_pixel_t>(gil::rotated90ccw_view(rgba32fc_view_t(s))),
                 step_view_of<rgba32f_pixel_t>(gil::rotated90ccw_view(d)));
         },
            {{0, 4}, {1, 16}, {2, 16}, {2, 16}}},
        {"quarter-turned rgb32f", [&] {
             const auto s = a.view<rgb32f_pixel_t>(8, 8, 96, 0);
             const auto d = b.view<rgb32f_pixel_t>(8, 8, 96, 0);
             return select_rescale_variant(const_step_view_of<rgb32f_pixel_t>(gil::rotated90ccw_view(rgb32fc_view_t(s))),
                 step_view_of<rgb32f_pixel_t>(gil::rotated90ccw_view(d)));
         },
            {{0, 4}, {1, 4}, {2, 4}, {2, 4}}},
    };
    // The CPU level values forced for SIMD levels 0 to 3.
    const std::uint32_t level_for_index[4] = {0, 5, 11, 13};
    // The previous source is restored after the loop; only EXPECT checks run in between, so a
    // failure does not skip the restore.
    const auto previous = set_cpu_level_source(&forced);
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i) {
            forced_level = level_for_index[i];
            EXPECT_EQ(c.select(), c.expected[i]) << c.what << " at SIMD level " << i;
        }
    set_cpu_level_source(previous);
}

// In these cases, unpacked rows give one row's bytes (30), while packed rows give the largest of
// 64, 32, 16 and 4 that the last argument allows: 32 gives 32, 80 gives 16 and 8 gives 4.
TEST(rescale_dispatch, layout_class_of_views)
{
    EXPECT_EQ(rescale_layout_class(1, 1, 1, 1, 1, false, 0), 1);
    EXPECT_EQ(rescale_layout_class(10, 3, 3, 3, 64, false, 32), 30);   // rows not packed: one row
    EXPECT_EQ(rescale_layout_class(10, 3, 3, 3, 30, false, 32), 32);   // packed: 90 bytes, 32-aligned
    EXPECT_EQ(rescale_layout_class(10, 3, 3, 3, 30, false, 16 + 64), 16);
    EXPECT_EQ(rescale_layout_class(10, 3, 3, 3, 30, false, 8), 4);
    EXPECT_EQ(rescale_layout_class(8, 8, 16, 128, -16, true, 64), 16); // a step of a row: one pixel
    EXPECT_EQ(rescale_layout_class(8, 8, 4, 4, 32, true, 64), 64);     // a step view over packed rows
}

} // namespace
