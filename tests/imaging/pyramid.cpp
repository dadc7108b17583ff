// Power-of-two pyramids, typed and of dynamic images.

#include "imaging/pyramid.h"
#include "imaging/rescale.h"

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

#include <utility>

using namespace gilext;
using gilext::test::random_image;
using gilext::test::view_bytes;

namespace {

using sizes = std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>>;

// Collects each level's width and height, so a whole pyramid's shape is compared in one
// expectation.
template <typename Image>
sizes sizes_of(const std::vector<Image>& levels)
{
    sizes out;
    for (const auto& l : levels) out.emplace_back(l.width(), l.height());
    return out;
}

// Level 0 rounds each side up to a power of two, then each level halves both sides, a side of 1
// staying 1, down to 1 x 1; so 6 x 17 starts at 8 x 32 and takes six levels, set by the longer
// side.
TEST(make_pyramid, level_sizes)
{
    const struct { std::ptrdiff_t w, h; sizes expected; } cases[] = {
        {3, 5, {{4, 8}, {2, 4}, {1, 2}, {1, 1}}},
        {1, 1, {{1, 1}}},
        {5, 1, {{8, 1}, {4, 1}, {2, 1}, {1, 1}}},
        {6, 17, {{8, 32}, {4, 16}, {2, 8}, {1, 4}, {1, 2}, {1, 1}}},
    };
    for (const auto& c : cases) {
        rgb8_image_t src(c.w, c.h);
        gilext::test::fill_random(gil::view(src), 3u);
        std::vector<rgb8_image_t> levels;
        make_pyramid<rgb8_pixel_t>(gil::const_view(src), rescale_edge::modulo, rescale_edge::modulo, levels);
        EXPECT_EQ(sizes_of(levels), c.expected) << c.w << " x " << c.h;
    }
    // A 1024 x 1 row gives widths 1024 down to 1, eleven levels.
    gray32f_image_t row(1024, 1);
    gil::fill_pixels(gil::view(row), gray32f_pixel_t(float32_t{0.25f}));
    std::vector<gray32f_image_t> levels;
    make_pyramid<gray32f_pixel_t>(gil::const_view(row), rescale_edge::modulo, rescale_edge::modulo, levels);
    ASSERT_EQ(levels.size(), 11u);
    for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i].dimensions(), gil::point_t(1024 >> i, 1));
}

// 16 x 8 is already a power of two, so for every pixel type level 0 must hold the source bytes
// exactly, followed by 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
TEST(make_pyramid, power_of_two_source_is_copied_exactly_into_level_0)
{
    for (int k = 0; k < pixel_type_count; ++k) {
        const any_image_t src = random_image(k, 16, 8, 40u + unsigned(k));
        with_alternative(src, [&](auto, const auto& img) {
            using P = typename std::decay_t<decltype(img)>::value_type;
            std::vector<image_of<P>> levels;
            make_pyramid<P>(gil::const_view(img), rescale_edge::modulo, rescale_edge::modulo, levels);
            ASSERT_EQ(levels.size(), 5u) << pixel_type_name(k);
            EXPECT_EQ(view_bytes(gil::const_view(levels[0])), view_bytes(gil::const_view(img))) << pixel_type_name(k);
            // Level 0 has its own storage rather than viewing the source's pixels.
            EXPECT_NE(&gil::const_view(levels[0])(0, 0), &gil::const_view(img)(0, 0));
        });
    }
}

// 13 x 7 becomes 16 x 8 and five levels; since the weights sum to 1, every pixel of every level
// must equal the fill exactly under both clamp and modulo.
TEST(make_pyramid, a_constant_image_stays_constant)
{
    for (int edge : {int(rescale_edge::clamp), int(rescale_edge::modulo)}) {
        rgba16_image_t src(13, 7);
        gil::fill_pixels(gil::view(src), rgba16_pixel_t(1000, 20000, 65535, 300));
        std::vector<rgba16_image_t> levels;
        make_pyramid<rgba16_pixel_t>(gil::const_view(src), edge, edge, levels);
        ASSERT_EQ(levels.size(), 5u);
        for (const auto& l : levels)
            for (std::ptrdiff_t y = 0; y < l.height(); ++y)
                for (std::ptrdiff_t x = 0; x < l.width(); ++x)
                    ASSERT_EQ(gil::const_view(l)(x, y), rgba16_pixel_t(1000, 20000, 65535, 300)) << edge << " " << l.width();
    }
}

TEST(make_pyramid, each_level_halves_the_one_before)
{
    // a vertical ramp: the rescale along y must average rows, not columns
    gray32f_image_t src(4, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) gil::view(src)(x, y)[0] = float(y);
    std::vector<gray32f_image_t> levels;
    make_pyramid<gray32f_pixel_t>(gil::const_view(src), rescale_edge::clamp, rescale_edge::clamp, levels);
    ASSERT_EQ(levels.size(), 4u);
    const auto& half = levels[1]; // 2 x 4: row y averages rows 2y - 1 .. 2y + 2 of the source
    for (int y = 1; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_NEAR(float(gil::const_view(half)(x, y)[0]), 2.0f * float(y) + 0.5f, 1e-4f) << y;
    // The source does not vary along x, so both columns of a row must agree exactly.
    EXPECT_EQ(float(gil::const_view(half)(0, 1)[0]), float(gil::const_view(half)(1, 1)[0]));
}

// Three prebuilt levels must survive a source with no columns or no rows untouched;
// make_pyramid_levels instead empties its output, as the last test shows.
TEST(make_pyramid, empty_source_leaves_the_output_alone)
{
    std::vector<gray8_image_t> levels(3);
    gray8_image_t no_columns(0, 5), no_rows(5, 0);
    make_pyramid<gray8_pixel_t>(gil::const_view(no_columns), rescale_edge::modulo, rescale_edge::modulo, levels);
    make_pyramid<gray8_pixel_t>(gil::const_view(no_rows), rescale_edge::modulo, rescale_edge::modulo, levels);
    EXPECT_EQ(levels.size(), 3u);
}

// Nine stale 3 x 3 levels are cut to the two a 2 x 2 source needs, each resized to 2 x 2 and 1 x
// 1.
TEST(make_pyramid, longer_output_is_shrunk_and_replaced)
{
    std::vector<rgbe8_image_t> levels(9, rgbe8_image_t(3, 3));
    rgbe8_image_t src(2, 2);
    gil::fill_pixels(gil::view(src), rgbe8_pixel_t(128, 64, 0, 128));
    make_pyramid<rgbe8_pixel_t>(gil::const_view(src), rescale_edge::modulo, rescale_edge::modulo, levels);
    EXPECT_EQ(sizes_of(levels), (sizes{{2, 2}, {1, 1}}));
}

// 0 maps to 1, and a power of two maps to itself.
TEST(power_of_two_at_least, smallest_power_not_below)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {1023, 1024}, {1024, 1024}, {1025, 2048}};
    for (const auto& [n, p] : cases) EXPECT_EQ(power_of_two_at_least(n), p) << n;
}

// On any_image the 3 x 5 source gives 4 x 8, 2 x 4, 1 x 2 and 1 x 1, so the seven preset entries
// shrink to four, and every level keeps the source's pixel type index.
TEST(make_pyramid_levels, levels_keep_the_pixel_type)
{
    for (int k = 0; k < pixel_type_count; ++k) {
        any_image_t src = random_image(k, 3, 5, unsigned(k));
        std::vector<any_image_t> levels(7);
        make_pyramid_levels(gil::view(src), rescale_edge::modulo, rescale_edge::modulo, levels);
        ASSERT_EQ(levels.size(), 4u) << pixel_type_name(k);
        for (const auto& l : levels) EXPECT_EQ(l.index(), std::size_t(k)) << pixel_type_name(k);
        EXPECT_EQ(levels[0].dimensions(), gil::point_t(4, 8));
        EXPECT_EQ(levels[3].dimensions(), gil::point_t(1, 1));
    }
}

// A 1 x 1 source gives one level equal to it, an 8 x 8 source four levels with level 0 a byte
// copy, and a source with no columns empties the reused vector.
TEST(make_pyramid_levels, one_pixel_power_of_two_and_empty_sources)
{
    any_image_t one(rgba8_image_t(1, 1));
    gil::view(boost::variant2::get<rgba8_index>(one))(0, 0) = rgba8_pixel_t(1, 2, 3, 4);
    std::vector<any_image_t> levels;
    make_pyramid_levels(gil::view(one), rescale_edge::modulo, rescale_edge::modulo, levels);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(view_bytes(gil::view(levels[0])), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    any_image_t square = random_image(gray16f_index, 8, 8, 9u);
    make_pyramid_levels(gil::view(square), rescale_edge::modulo, rescale_edge::modulo, levels);
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(view_bytes(gil::view(levels[0])), view_bytes(gil::view(square)));

    any_image_t empty(rgb16_image_t(0, 4));
    make_pyramid_levels(gil::view(empty), rescale_edge::modulo, rescale_edge::modulo, levels);
    EXPECT_TRUE(levels.empty());
}

} // namespace
