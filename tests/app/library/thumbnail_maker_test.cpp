// Thumbnails of library items: images reduced to their power-of-two level and tone-mapped
// when linear, stored material and asset thumbnails written as they are, previews rendered
// for materials without one, and the failures that write nothing.

#include "app/library/thumbnail_maker.h"

#include "app/core/document_test_support.h"
#include "app/library/material_file.h"
#include "app/library/library_test_support.h"

#include "imaging/image_io.h"
#include "scenix/jpeg.h"
#include "scenix/params.h"

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

namespace bfs = boost::filesystem;
namespace p = scenix::params;
using library_test::temp_folder_t;

// Size, channel count and interleaved bytes of a decoded JPEG, filled from what
// scenix::jpeg_decompress returns.
struct picture_t {
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;
};

picture_t read_jpeg(const bfs::path& file)
{
    const std::string bytes = library_test::read_bytes(file.string());
    // A missing or empty thumbnail gives size zero with four zero bytes, so the checks on
    // pixels[0] and pixels[1] fail as expectations instead of indexing an empty vector.
    if (bytes.empty())
        return {0, 0, 0, std::vector<std::uint8_t>(4)}; // pixels to read for a failed test
    const auto decoded = scenix::jpeg_decompress(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return {decoded.size[0], decoded.size[1], decoded.channels, decoded.pixels};
}

template <typename Pixel, typename Image>
void write(const bfs::path& file, Image image)
{
    // The image is moved into a shared any_image_t, so the caller's image is given up.
    gilext::write_image(file.string(), boost::make_shared<gilext::any_image_t>(std::move(image)), 90);
}

// Each test gets a fresh temp folder as its only base folder. asset_params returns the fixture's
// asset map through this, so a test can change asset between make calls and the next call sees the
// new value.
class ThumbnailMaker : public ::testing::Test {
protected:
    ThumbnailMaker()
    {
        settings.base_folders = {bfs::path(t.path().string())};
        settings.asset_params = [this](const bfs::path&) { return asset; };
    }

    // By default progress always returns true, so nothing cancels. The result is read from
    // item.jpg beside the requested path, not from the requested path itself.
    picture_t make(const bfs::path& item, std::function<bool(float)> progress = [](float) { return true; })
    {
        app::make_thumbnail(settings, item, thumb, progress);
        return read_jpeg(thumb.parent_path() / "item.jpg");
    }

    temp_folder_t t;
    // The thumbnail is asked for as thumbs/item.png, but every check reads thumbs/item.jpg.
    bfs::path thumb = (t / "thumbs/item.png").string(); // the extension is replaced
    app::thumbnail_settings_t settings;
    plexo::any_map asset;
};

TEST_F(ThumbnailMaker, ImagesBecomeTheirLevelAtMostTheThumbnailWidth)
{
    const struct {
        int width, height, want_width, want_height;
    } cases[] = {{300, 200, 512, 256}, {100, 100, 128, 128}, {1024, 64, 512, 32}};
    for (const auto& c : cases) {
        const bfs::path item = (t / "item.png").string();
        gilext::rgb8_image_t image(c.width, c.height);
        boost::gil::fill_pixels(boost::gil::view(image), gilext::rgb8_pixel_t(200, 100, 50));
        write<gilext::rgb8_pixel_t>(item, std::move(image));
        const picture_t picture = make(item);
        EXPECT_EQ(picture.width, c.want_width) << c.width << " x " << c.height;
        EXPECT_EQ(picture.height, c.want_height) << c.width << " x " << c.height;
        ASSERT_EQ(picture.channels, 3);
        // 8-bit pictures are not tone-mapped.
        EXPECT_NEAR(picture.pixels[0], 200, 3);
        EXPECT_NEAR(picture.pixels[1], 100, 3);
    }
}

// The 4096 x 2048 float image must come out as 512 x 256, with its brightness scaled so that the
// 95th percentile of the ramp maps to white.
TEST_F(ThumbnailMaker, AWideHdrIsReducedAndItsNinetyFifthPercentileBecomesWhite)
{
    const bfs::path item = (t / "sky.HDR").string();
    gilext::rgb32f_image_t image(4096, 2048);
    const auto view = boost::gil::view(image);
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 4096; ++x) {
            const float v = 4.0f * float(y) / 2047.0f; // a ramp down the rows, 0 … 4
            view(x, y) = gilext::rgb32f_pixel_t(v, v, v);
        }
    write<gilext::rgb32f_pixel_t>(item, std::move(image));
    const picture_t picture = make(item);
    ASSERT_EQ(picture.width, 512);
    ASSERT_EQ(picture.height, 256);
    std::vector<int> values;
    // The pixels are grey, so stepping by three and reading only red gives one value per pixel.
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3)
        values.push_back(picture.pixels[i]);
    std::sort(values.begin(), values.end());
    // The picture has 512 x 256 = 131072 pixels, so this is index 117964. The 95th percentile
    // below reads index 124518 + 2 = 124520.
    const int p90 = values[values.size() * 90 / 100];
    const int p95 = values[values.size() * 95 / 100 + 2];
    EXPECT_GE(p95, 253) << "the 95th percentile reaches white";
    EXPECT_LT(p90, 252) << "below it the ramp is not clipped";
    // The median of the ramp is about 2 and the 95th percentile about 3.8, so the expected value
    // is 255 x (2 / 3.8)^0.4545, about 190.
    EXPECT_NEAR(values[values.size() / 2], 255.0 * std::pow(0.5 / 0.95, 0.4545), 6.0) << "the middle of the ramp";
}

// Every pixel has the same value, so that value is also the 95th percentile and every pixel maps
// to white. The width of 64 is already a power of two, so it is kept.
TEST_F(ThumbnailMaker, AConstantHdrIsWhite)
{
    const bfs::path item = (t / "grey.hdr").string();
    gilext::rgb32f_image_t image(64, 32);
    boost::gil::fill_pixels(boost::gil::view(image), gilext::rgb32f_pixel_t(0.02f, 0.02f, 0.02f));
    write<gilext::rgb32f_pixel_t>(item, std::move(image));
    const picture_t picture = make(item);
    ASSERT_EQ(picture.width, 64);
    for (const auto v : picture.pixels)
        ASSERT_GE(v, 253);
}

TEST_F(ThumbnailMaker, AnUnreadableImageWritesNothing)
{
    const bfs::path item = (t / "broken.png").string();
    library_test::write_bytes(item.string(), "not a picture");
    // An image that cannot be read produces no file and raises no exception, unlike a damaged
    // material, which throws.
    EXPECT_NO_THROW(make(item));
    EXPECT_FALSE(bfs::exists(thumb.parent_path() / "item.jpg"));
}

// Builds a uniform JPEG at quality 95 to store as a material or asset thumbnail.
scenix::blob_t jpeg(int width, int height, int channels, std::uint8_t value)
{
    const std::vector<std::uint8_t> pixels(std::size_t(width) * height * channels, value);
    return scenix::jpeg_compress({width, height}, channels, pixels.data(), 95);
}

void write_material_file(const bfs::path& file, const plexo::any_map& material)
{
    bfs::create_directories(file.parent_path());
    std::ofstream out(file.string(), std::ios::binary);
    app::write_material(out, material);
}

TEST_F(ThumbnailMaker, StoredMaterialThumbnailsAreWrittenWithoutRendering)
{
    // The stored 16 x 8 thumbnail is written at its own size, not scaled to a power-of-two level.
    // Its alpha goes to item_alpha.jpg.
    const bfs::path item = (t / "Red.LXM").string(); // capitals still mean a material
    write_material_file(item, {{p::_name_, std::string("Red")}, {p::_type_, p::_principled_},
                               {p::_thumbnail_, jpeg(16, 8, 3, 180)}, {p::_thumbnail_alpha_, jpeg(16, 8, 1, 90)}});
    bool rendered = false;
    // The callback records any call to it. Writing a stored thumbnail must never report progress.
    const picture_t picture = make(item, [&](float) { return rendered = true; });
    EXPECT_FALSE(rendered);
    EXPECT_EQ(picture.width, 16);
    EXPECT_EQ(picture.height, 8);
    EXPECT_NEAR(picture.pixels[0], 180, 3);
    const picture_t alpha = read_jpeg(thumb.parent_path() / "item_alpha.jpg");
    EXPECT_EQ(alpha.width, 16);
    EXPECT_NEAR(alpha.pixels[0], 90, 3);
}

TEST_F(ThumbnailMaker, AMaterialWithoutThumbnailIsRenderedAtTheThumbnailSize)
{
    // Rendering needs a real device, and it needs the res folder among the base folders so that
    // the preview light can be found. A single pass keeps the render short.
    settings.device = document_test::real_device();
    settings.base_folders.insert(bfs::path(LUMIVEX_BIN_DIR) / ".." / "res"); // the preview light
    settings.preview_passes = 1;
    const bfs::path item = (t / "Plain.lxm").string();
    write_material_file(item, {{p::_type_, p::_principled_}, {p::_front_, plexo::any_map{{p::_basecolor_, scenix::math::vec3f(1, 0, 0)}}}});
    float last = 0;
    const picture_t picture = make(item, [&](float f) {
        last = f;
        return true;
    });
    EXPECT_EQ(picture.width, 512);
    EXPECT_EQ(picture.height, 512);
    // The last progress report must be exactly 1. A rendered preview writes no alpha file.
    EXPECT_FLOAT_EQ(last, 1.0f);
    EXPECT_FALSE(bfs::exists(thumb.parent_path() / "item_alpha.jpg"));
}

TEST_F(ThumbnailMaker, ACancelledPreviewWritesNothing)
{
    settings.device = document_test::real_device();
    settings.size = {32, 32};
    const bfs::path item = (t / "Plain.lxm").string();
    write_material_file(item, {{p::_type_, p::_principled_}});
    // The callback returns false once progress reaches 0.2, which cancels the render. Size 32 x 32
    // keeps the render small.
    make(item, [](float f) { return f < 0.2f; });
    EXPECT_FALSE(bfs::exists(thumb.parent_path() / "item.jpg"));
}

TEST_F(ThumbnailMaker, ADamagedMaterialThrowsAndWritesNothing)
{
    const bfs::path item = (t / "Damaged.lxm").string();
    library_test::write_bytes(item.string(), "lxm but not really");
    EXPECT_THROW(make(item), std::exception);
    EXPECT_FALSE(bfs::exists(thumb.parent_path() / "item.jpg"));
}

// The file contents are never read as a thumbnail. Only the map returned by asset_params matters,
// and it is empty on the first call.
TEST_F(ThumbnailMaker, AssetsWriteTheirStoredThumbnailOnly)
{
    const bfs::path item = (t / "Chair.lxa").string();
    library_test::write_bytes(item.string(), "asset");
    make(item);
    EXPECT_FALSE(bfs::exists(thumb.parent_path() / "item.jpg")) << "an asset without a stored thumbnail";
    asset = {{p::_thumbnail_, jpeg(8, 8, 3, 60)}};
    const picture_t picture = make(item);
    EXPECT_EQ(picture.width, 8);
    EXPECT_FALSE(bfs::exists(thumb.parent_path() / "item_alpha.jpg"));
}

TEST(AlphaThumbnailPath, SitsBesideTheThumbnail)
{
    // _alpha is inserted before the extension that is passed in.
    EXPECT_EQ(app::alpha_thumbnail_path("/t/UserLibrary/Materials/wood.jpg", ".jpg"), bfs::path("/t/UserLibrary/Materials/wood_alpha.jpg"));
}

} // namespace
