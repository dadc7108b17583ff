// Tiled image storage: pixel addressing, buffer size and alignment, recreate, copies and views.

#include "imaging/tiled_image.h"

#include <gtest/gtest.h>

#include <boost/gil/image_view_factory.hpp>

using gilext::gray8_pixel_t;
using gilext::rgb8_pixel_t;
using gilext::tiled_image_of;

namespace {

// Element of the tile data that view pixel (x, y) of the image's own view reads.
template <typename Image>
std::ptrdiff_t element_of(Image& img, int x, int y)
{
    // Both pointers are of the pixel type, so the difference counts pixels from the start of the
    // tile data.
    return &boost::gil::view(img)(x, y) - img.data();
}

} // namespace

TEST(TiledImage, PixelsLieTileAfterTileAndRowAfterRowInsideATile)
{
    struct case_t {
        int w, h, x, y;
        std::ptrdiff_t element;
    };
    // Tiles are 16 x 16, 256 pixels each, rows in order inside a tile and tiles in row order
    // across the image. For 33 x 20 there are 3 tile columns. Pixel (5, 17) is in tile 3 (768) at
    // in-tile row 1, so 768 + 16 + 5 = 789. Pixel (32, 16) starts tile 5, at 1280.
    const case_t cases[] = {
        {1, 1, 0, 0, 0},
        {17, 1, 16, 0, 256},
        {33, 20, 32, 16, 1280},
        {33, 20, 5, 17, 789},
        {33, 20, 15, 15, 255},
        {33, 20, 16, 0, 256},
    };
    for (const auto& c : cases) {
        tiled_image_of<gray8_pixel_t> img(c.w, c.h, 64);
        EXPECT_EQ(element_of(img, c.x, c.y), c.element) << c.w << "x" << c.h << " (" << c.x << "," << c.y << ")";
    }
}

TEST(TiledImage, BufferHoldsWholeTilesPlusAlignmentSlack)
{
    using img_t = tiled_image_of<rgb8_pixel_t>;
    // The size is whole tiles times 256 pixels times 3 bytes, plus alignment - 1 bytes of slack. 1
    // x 1 is one tile; 17 x 1 is two tiles plus 63; 33 x 20 with alignment 0 is 3 x 2 tiles and no
    // slack; 0 x 0 is only the slack.
    EXPECT_EQ(img_t::buffer_bytes({1, 1}, 1), 256u * 3);
    EXPECT_EQ(img_t::buffer_bytes({17, 1}, 64), 2u * 256 * 3 + 63);
    EXPECT_EQ(img_t::buffer_bytes({33, 20}, 0), 6u * 256 * 3);
    EXPECT_EQ(img_t::buffer_bytes({0, 0}, 0), 0u);
    EXPECT_EQ(img_t::buffer_bytes({0, 0}, 64), 63u);
    // 2^40 x 2^40 pixels overflows the size computation, which throws std::bad_array_new_length.
    EXPECT_THROW(img_t::buffer_bytes({std::ptrdiff_t(1) << 40, std::ptrdiff_t(1) << 40}, 64), std::bad_array_new_length);

    img_t empty(0, 0, 1);
    // An empty image allocates no memory.
    EXPECT_EQ(empty.memory(), nullptr);
    img_t aligned(33, 20, 64);
    // data() is the aligned start, while memory() is the raw allocation, which may lie before it.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.data()) % 64, 0u);
    EXPECT_THROW(img_t(std::ptrdiff_t(1) << 40, std::ptrdiff_t(1) << 40, 64), std::bad_array_new_length);
}

TEST(TiledImage, RecreateKeepsPixelsOnlyWhenSizeAndAlignmentAreUnchanged)
{
    tiled_image_of<gray8_pixel_t> img(20, 20, 64);
    boost::gil::view(img)(3, 4) = gray8_pixel_t(77);
    const auto* memory = img.memory();
    // Same size and same alignment keep both the allocation and the pixel written above.
    img.recreate({20, 20}, 64);
    EXPECT_EQ(img.memory(), memory);
    EXPECT_EQ(boost::gil::view(img)(3, 4), gray8_pixel_t(77));

    // Changing only the alignment still takes effect, and the size is kept.
    img.recreate({20, 20}, 1);  // only the alignment differs
    EXPECT_EQ(img.alignment(), 1u);
    EXPECT_EQ(img.width(), 20);

    img.recreate({5, 7}, 1);
    EXPECT_EQ(img.width(), 5);
    EXPECT_EQ(img.height(), 7);
}

TEST(TiledImage, CopyIsDeepAndKeepsTheSourceAlignment)
{
    tiled_image_of<rgb8_pixel_t> src(33, 20, 1);
    auto v = boost::gil::view(src);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 33; ++x)
            v(x, y) = rgb8_pixel_t(std::uint8_t(x), std::uint8_t(y), 7);

    // The copy gets its own buffer and keeps alignment 1. Writing the source afterwards leaves the
    // copy alone.
    tiled_image_of<rgb8_pixel_t> copy(src);
    EXPECT_EQ(copy.alignment(), 1u);
    EXPECT_NE(copy.data(), src.data());
    v(32, 19) = rgb8_pixel_t(0, 0, 0);
    const auto c = boost::gil::const_view(copy);
    EXPECT_EQ(c(32, 19), rgb8_pixel_t(32, 19, 7));
    EXPECT_EQ(c(5, 17), rgb8_pixel_t(5, 17, 7));

    // Through the dynamic image too.
    gilext::any_tiled_image_t any(copy);
    gilext::any_tiled_image_t any_copy(any);
    EXPECT_EQ(any_copy.index(), std::size_t(gilext::rgb8_index));
    EXPECT_EQ(boost::variant2::get<tiled_image_of<rgb8_pixel_t>>(any_copy).alignment(), 1u);
    EXPECT_THROW((void)boost::variant2::get<tiled_image_of<gray8_pixel_t>>(any_copy), boost::variant2::bad_variant_access);
}

TEST(TiledImage, ViewsAddressThroughPositionAndStep)
{
    tiled_image_of<gray8_pixel_t> img(20, 5, 64);
    auto v = boost::gil::view(img);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x)
            v(x, y) = gray8_pixel_t(std::uint8_t(y * 20 + x));

    const auto flipped = boost::gil::flipped_up_down_view(boost::gil::const_view(img));
    // In the flipped view, row 0 reads source row 4 and row 4 reads source row 0.
    EXPECT_EQ(flipped(3, 0), gray8_pixel_t(4 * 20 + 3));
    EXPECT_EQ(flipped(3, 4), gray8_pixel_t(3));

    // Linear access ignores tiles: index 45 on width 20 is row 2, column 5, value 45.
    EXPECT_EQ(v[45], gray8_pixel_t(2 * 20 + 5));  // linear access: k = 45 on width 20 is (5, 2)

    gilext::any_tiled_image_t any;
    // A default dynamic image holds alternative 0, which is read below as gray8, and it is 0 wide
    // until recreated.
    EXPECT_EQ(any.index(), 0u);
    EXPECT_EQ(any.width(), 0);
    any.recreate(4, 3);
    EXPECT_EQ(boost::variant2::get<tiled_image_of<gray8_pixel_t>>(any).alignment(), 1u);
}
