// Loading image files into tiled images, the JPEG-data copies and the mip chain.

#include "images/copy_to_tiled.h"
#include "images/load_image.h"
#include "images/mip_levels.h"
#include "imaging/image_io.h"
#include "imaging/pyramid.h"

#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <boost/gil/image_view_factory.hpp>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ios>
#include <typeinfo>

using namespace VORTA_NS;
using gilext::gray8_pixel_t;
using gilext::rgb8_pixel_t;
using gilext::tiled_image_of;

namespace {

// The folder name carries the process id so concurrent test processes do not share files.
// create_directories does nothing if the folder already exists.
std::filesystem::path scratch_dir()
{
    auto dir = std::filesystem::temp_directory_path() / ("lumivex_image_loading_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Collects each level's width and height so whole chains compare against one expected list.
std::vector<std::pair<int, int>> sizes(const gilext::tiled_levels_t& levels)
{
    std::vector<std::pair<int, int>> s;
    for (const auto& l : levels)
        s.emplace_back(int(l->width()), int(l->height()));
    return s;
}

} // namespace

TEST(ImageLoading, PngBecomesTenPowerOfTwoLevelsWithGamma22)
{
    const auto path = scratch_dir() / "picture.png";
    gilext::rgb8_image_t picture(300, 200);
    auto pv = boost::gil::view(picture);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            pv(x, y) = rgb8_pixel_t(std::uint8_t(x), std::uint8_t(y), 9);
    gilext::write_view(path.string(), gilext::any_image_view_t(pv), 90);

    boost::shared_ptr<gilext::any_tiled_image_t> image;
    // gamma starts at 1 so the later check proves that load_image wrote 2.2.
    float gamma = 1.0f;
    load_image(path.string(), image, &gamma);
    ASSERT_TRUE(image);
    EXPECT_FLOAT_EQ(gamma, 2.2f);
    ASSERT_EQ(image->index(), std::size_t(gilext::rgb8_index));
    const auto& tiled = boost::variant2::get<tiled_image_of<rgb8_pixel_t>>(*image);
    // The loaded image has alignment 1, while the mip levels built from it use 64.
    EXPECT_EQ(tiled.alignment(), 1u);
    EXPECT_EQ(boost::gil::const_view(tiled)(299, 199), rgb8_pixel_t(std::uint8_t(299), 199, 9));

    gilext::tiled_levels_t levels;
    // 300 x 200 is rounded up to 512 x 256. The chain then halves each side, keeping a side at 1
    // once it gets there: 2 x 1 is followed by 1 x 1, ten levels in all.
    build_mip_levels(image, 1, 1, levels);
    const std::vector<std::pair<int, int>> expected = {
        {512, 256}, {256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
    EXPECT_EQ(sizes(levels), expected);
    for (const auto& l : levels) {
        EXPECT_EQ(l->index(), std::size_t(gilext::rgb8_index));
        EXPECT_EQ(boost::variant2::get<tiled_image_of<rgb8_pixel_t>>(*l).alignment(), 64u);
    }
    // Removes the whole per-process scratch folder, not just the file.
    std::filesystem::remove_all(path.parent_path());
}

TEST(ImageLoading, UnsupportedNameFailsAndKeepsTheCallersImage)
{
    auto previous = texture_fixtures::uniform<gray8_pixel_t>(2, 2, gray8_pixel_t(3));
    // image starts as the same pointer as previous, so pointer equality afterwards shows that the
    // failed load left it untouched.
    auto image = previous;
    float gamma = 7.0f;
    const std::string path = "/nonexistent/picture.webp";
    try {
        // The .webp name is refused as an unsupported format. The thrown std::ios_base::failure
        // carries the path in its message.
        load_image(path, image, &gamma);
        FAIL() << "no exception";
    } catch (const std::ios_base::failure& e) {
        EXPECT_NE(std::string(e.what()).find("Syntax error in file name or format not supported: " + path), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(image, previous);
    // gamma keeps its sentinel 7, so nothing is written through it on failure.
    EXPECT_EQ(gamma, 7.0f);
}

TEST(ImageLoading, ChainLevelsAreFlippedPowersOfTwoDownToOnePixel)
{
    // 256 x 256: 9 levels, level 0 the image with its rows reversed.
    auto square = texture_fixtures::tiled<gray8_pixel_t>(256, 256, [](int x, int y) { return gray8_pixel_t(std::uint8_t(x ^ y)); });
    gilext::tiled_levels_t levels;
    build_mip_levels(square, 1, 1, levels);
    ASSERT_EQ(levels.size(), 9u);
    const auto l0 = boost::gil::const_view(boost::variant2::get<tiled_image_of<gray8_pixel_t>>(*levels[0]));
    for (int y : {0, 1, 100, 255})
        for (int x : {0, 17, 255})
            EXPECT_EQ(l0(x, y), gray8_pixel_t(std::uint8_t(x ^ (255 - y)))) << x << "," << y;

    struct case_t {
        int w, h;
        std::vector<std::pair<int, int>> chain;
    };
    const case_t cases[] = {
        {1, 1, {{1, 1}}},
        {4, 1, {{4, 1}, {2, 1}, {1, 1}}},
        {3, 5, {{4, 8}, {2, 4}, {1, 2}, {1, 1}}},
        {0, 0, {}},
    };
    for (const auto& c : cases) {
        // Three default entries are put in first, and the exact expected lists show that
        // build_mip_levels replaces them instead of appending.
        gilext::tiled_levels_t chain(3);  // earlier content is replaced
        build_mip_levels(texture_fixtures::uniform<gray8_pixel_t>(c.w, c.h, gray8_pixel_t(1)), 1, 1, chain);
        EXPECT_EQ(sizes(chain), c.chain) << c.w << "x" << c.h;
    }
}

TEST(ImageLoading, JpegDataCopiesIntoTiledImagesOfItsOwnLayoutOnly)
{
    std::vector<std::uint8_t> rgb(20 * 18 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = std::uint8_t(i * 7);
    // The row stride is 60 bytes, 20 pixels of 3 bytes each, so the buffer is read as tightly
    // packed rows.
    const auto src = boost::gil::interleaved_view(20, 18, reinterpret_cast<const rgb8_pixel_t*>(rgb.data()), 60);

    gilext::any_tiled_image_t dst(tiled_image_of<rgb8_pixel_t>(20, 18, 64));
    copy_to_tiled_rgb8(src, boost::gil::view(dst));
    const auto v = boost::gil::const_view(boost::variant2::get<tiled_image_of<rgb8_pixel_t>>(dst));
    EXPECT_EQ(v(0, 0), src(0, 0));
    EXPECT_EQ(v(19, 17), src(19, 17));
    // With 16 x 16 tiles, (17, 16) sits in the second tile column and the second tile row, so the
    // copy must cross tile edges.
    EXPECT_EQ(v(17, 16), src(17, 16));

    // A gray copy into an rgb8 destination writes nothing.
    std::vector<std::uint8_t> gray(20 * 18, 200);
    const auto gsrc = boost::gil::interleaved_view(20, 18, reinterpret_cast<const gray8_pixel_t*>(gray.data()), 20);
    // The variant holds rgb8, so the gray8 copy throws std::bad_cast, and the check below shows
    // the pixels are unchanged.
    EXPECT_THROW(copy_to_tiled_gray8(gsrc, boost::gil::view(dst)), std::bad_cast);
    EXPECT_EQ(v(0, 0), src(0, 0));

    gilext::any_tiled_image_t gdst(tiled_image_of<gray8_pixel_t>(20, 18, 64));
    copy_to_tiled_gray8(gsrc, boost::gil::view(gdst));
    EXPECT_EQ(boost::gil::const_view(boost::variant2::get<tiled_image_of<gray8_pixel_t>>(gdst))(19, 17), gray8_pixel_t(200));
}

// The chain is the power-of-two pyramid of the image turned upside down, bit for bit, for
// sides that are and are not powers of two, both edge modes and an 8-bit and a float type.
template <class P>
void expect_chain_is_flipped_pyramid(int w, int h, int edge_x, int edge_y, const std::function<P(int, int)>& f)
{
    const auto image = texture_fixtures::tiled<P>(w, h, f);
    gilext::tiled_levels_t chain;
    build_mip_levels(image, edge_x, edge_y, chain);

    gilext::image_of<P> flipped(w, h, 0);
    // The reference flips the source through a view into an untiled image, then builds a pyramid
    // from it with the same edge modes.
    boost::gil::copy_pixels(boost::gil::flipped_up_down_view(boost::gil::const_view(boost::variant2::get<tiled_image_of<P>>(*image))),
                            boost::gil::view(flipped));
    std::vector<gilext::image_of<P>> pyramid;
    gilext::make_pyramid<P>(boost::gil::const_view(flipped), edge_x, edge_y, pyramid);

    ASSERT_EQ(chain.size(), pyramid.size()) << w << "x" << h;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const auto level = boost::gil::const_view(boost::variant2::get<tiled_image_of<P>>(*chain[i]));
        const auto expected = boost::gil::const_view(pyramid[i]);
        ASSERT_EQ(level.dimensions(), expected.dimensions()) << w << "x" << h << " level " << i;
        for (int y = 0; y < int(level.height()); ++y)
            for (int x = 0; x < int(level.width()); ++x)
                ASSERT_TRUE(std::memcmp(&level(x, y), &expected(x, y), sizeof(P)) == 0)
                    << w << "x" << h << " level " << i << " at " << x << "," << y;
    }
}

TEST(ImageLoading, ChainMatchesThePyramidOfTheFlippedImage)
{
    const struct {
        int w, h, edge_x, edge_y;
    } cases[] = {{37, 23, 1, 0}, {64, 16, 1, 1}, {1, 9, 0, 1}, {130, 3, 2, 1}, {16, 16, 0, 0}};
    for (const auto& c : cases) {
        expect_chain_is_flipped_pyramid<gilext::rgb32f_pixel_t>(c.w, c.h, c.edge_x, c.edge_y, [](int x, int y) {
            return gilext::rgb32f_pixel_t(float(x * 7 % 13) * 0.37f, float(y * 5 % 11) * 1.9f, float(x ^ y) * 0.01f);
        });
        expect_chain_is_flipped_pyramid<gray8_pixel_t>(c.w, c.h, c.edge_x, c.edge_y,
                                                       [](int x, int y) { return gray8_pixel_t(std::uint8_t(x * 31 + y * 17)); });
    }
}
