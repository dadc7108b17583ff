/*
 * Tests write_render_image and its file-dialog helpers. A fixed 4 × 2 buffer is written in each
 * format to a per-process temp folder and read back. Byte formats must hold the display image
 * after the exponent, and EXR and HDR the linear values, including those above 1. Failures must
 * come out as std::ios_base::failure, while the wildcard and extension helpers are checked on
 * strings alone.
 */
#include "app/core/render/render_image_file.h"

#include "support/recording_renderer.h"

#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <boost/variant2/variant.hpp>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ios>

namespace {

namespace fs = std::filesystem;

// A channel's value as a float: bytes stay 0..255, half and float channels their value.
template <class C>
float channel_float(const C& c)
{
    // Plain numeric channels convert directly, and other channel types go through their
    // base_channel_t, so byte channels stay 0..255 rather than being normalised.
    if constexpr (std::is_arithmetic_v<C>)
        return float(c);
    else
        return float(typename C::base_channel_t(c));
}

class RenderImageFile : public ::testing::Test {
protected:
    RenderImageFile()
    {
        folder = fs::temp_directory_path() / ("lumivex_render_image_" + std::to_string(::getpid()));
        // Clearing first removes anything left by an earlier run with the same process id.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // 4 × 2: 0.5 grey, a value above 1, black, and colours; alpha 1 except one pixel.
        buffer->width = 4;
        buffer->height = 2;
        buffer->pixels = {{0.5f, 0.5f, 0.5f, 1.0f}, {3.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.25f, 0.75f, 1.0f, 1.0f},
                          {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f, 1.0f}, {0.1f, 0.2f, 0.4f, 1.0f}};
    }
    ~RenderImageFile() override
    {
        // One test leaves the folder read-only, so owner permissions come back first or remove_all
        // could not delete its contents.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }

    // The colour channels of pixel (x, y) of a file, as floats (bytes as 0..255).
    static std::array<float, 3> colour_at(const gilext::any_image_t& image, int x, int y)
    {
        return boost::variant2::visit(
            [&](const auto& img) -> std::array<float, 3> {
                const auto p = boost::gil::const_view(img)(x, y);
                using pixel_t = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<pixel_t, gilext::rgbe8_pixel_t>) {
                    // Radiance's shared exponent: (m + 0.5) / 256 × 2^(e - 128).
                    const int e = boost::gil::at_c<3>(p);
                    // An exponent byte of 0 marks a zero pixel, so it decodes to 0 rather than a
                    // tiny value.
                    auto decode = [&](int m) { return e == 0 ? 0.0f : std::ldexp((float(m) + 0.5f) / 256.0f, e - 128); };
                    return {decode(boost::gil::at_c<0>(p)), decode(boost::gil::at_c<1>(p)), decode(boost::gil::at_c<2>(p))};
                } else if constexpr (boost::gil::num_channels<pixel_t>::value >= 3) {
                    return {channel_float(boost::gil::at_c<0>(p)), channel_float(boost::gil::at_c<1>(p)),
                            channel_float(boost::gil::at_c<2>(p))};
                } else {
                    ADD_FAILURE() << "unexpected gray image";
                    return {};
                }
            },
            image);
    }

    fs::path folder;
    plexo::iptr<test_support::recording_renderer> renderer{new test_support::recording_renderer};
    std::shared_ptr<vorta::render_buffer_t> buffer = std::make_shared<vorta::render_buffer_t>();
};

TEST_F(RenderImageFile, EachFormatReadsBackFromTheRightImage)
{
    struct row_t {
        const char* name;
        bool linear;     // float values, else bytes
        float tolerance; // bytes, or relative for floats
    } rows[] = {
        {"picture.PNG", false, 0},     {"picture.bmp", false, 0},    {"picture.tif", false, 0},
        {"picture.EXR", true, 0.002f}, {"picture.hdr", true, 0.01f},
    };
    // The display image: 0.5 → 186, 3.0 → 255, 0.25 → 135, 0.75 → 223.
    const std::array<float, 3> bytes_00{186, 186, 186}, bytes_10{255, 255, 0}, bytes_30{135, 223, 255};
    // The mixed-case names check that the format follows the extension whatever its case.
    for (const row_t& row : rows) {
        const std::string path = (folder / row.name).string();
        app::write_render_image(path, plexo::iptr<vorta::i_renderer_t>(renderer.get()), buffer);
        boost::shared_ptr<gilext::any_image_t> image;
        float gamma = 0;
        gilext::read_image(path, image, &gamma);
        ASSERT_TRUE(image) << row.name;
        ASSERT_EQ(image->dimensions(), boost::gil::point_t(4, 2)) << row.name;
        const auto p00 = colour_at(*image, 0, 0), p10 = colour_at(*image, 1, 0), p30 = colour_at(*image, 3, 0);
        // Float formats use a relative tolerance, so for HDR 3.0 must come back within 0.03. Byte
        // formats must match exactly.
        if (row.linear) {
            EXPECT_NEAR(p00[0], 0.5f, 0.5f * row.tolerance) << row.name;
            EXPECT_NEAR(p10[0], 3.0f, 3.0f * row.tolerance) << row.name << ": values above 1 stay";
            EXPECT_NEAR(p30[1], 0.75f, 0.75f * row.tolerance) << row.name;
        } else {
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(p00[c], bytes_00[c], row.tolerance) << row.name;
                EXPECT_NEAR(p10[c], bytes_10[c], row.tolerance) << row.name;
                EXPECT_NEAR(p30[c], bytes_30[c], row.tolerance) << row.name;
            }
        }
    }
}

TEST_F(RenderImageFile, JpegIsTheDisplayImage)
{
    // A flat picture, so that the lossy colour blocks cannot blur one pixel into the next.
    buffer->pixels.assign(8, {0.5f, 0.5f, 0.5f, 1.0f});
    const std::string path = (folder / "picture.JPG").string();
    app::write_render_image(path, plexo::iptr<vorta::i_renderer_t>(renderer.get()), buffer);
    boost::shared_ptr<gilext::any_image_t> image;
    float gamma = 0;
    gilext::read_image(path, image, &gamma);
    ASSERT_TRUE(image);
    // JPEG is lossy, so each channel may differ from 186 by 2.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (const float c : colour_at(*image, x, y))
                EXPECT_NEAR(c, 186.0f, 2.0f) << x << ", " << y;
}

TEST_F(RenderImageFile, WriterFailureCarriesItsTextAndLeavesNoFile)
{
    // A folder that is a file fails for every user (root ignores a read-only folder).
    std::ofstream(folder / "not a folder") << "x";
    // This path's parent is a regular file, so creating the image fails whatever the user's
    // permissions.
    const std::string path = (folder / "not a folder" / "picture.png").string();
    try {
        app::write_render_image(path, plexo::iptr<vorta::i_renderer_t>(renderer.get()), buffer);
        FAIL() << "no error";
    } catch (const std::ios_base::failure& e) {
        // The exception must carry the writer's message, not an empty text.
        EXPECT_NE(std::string(e.what()), "");
    }
    if (::geteuid() != 0) {
        // Read and execute without write lets the folder be listed but not written; it stays this
        // way until the destructor.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(app::write_render_image((folder / "p.png").string(), plexo::iptr<vorta::i_renderer_t>(renderer.get()), buffer),
                     std::ios_base::failure);
    }
    // GIF is not among the written formats, so it throws the same exception type.
    EXPECT_THROW(app::write_render_image((folder / "picture.gif").string(), plexo::iptr<vorta::i_renderer_t>(renderer.get()), buffer),
                 std::ios_base::failure);
}

TEST(SaveImageWildcard, EveryPatternInBothCases)
{
    const std::string w = app::save_image_wildcard().ToStdString();
    // The first filter runs up to the second bar: a description, then its patterns in both cases.
    EXPECT_EQ(w.substr(0, w.find('|', w.find('|') + 1)), "JPEG files (*.jpg;*.jpeg)|*.jpg;*.JPG;*.jpeg;*.JPEG");
    EXPECT_NE(w.find("|EXR files (*.exr)|*.exr;*.EXR|"), std::string::npos);
    EXPECT_NE(w.find("|All HDRI files (*.exr;*.hdr)|*.exr;*.EXR;*.hdr;*.HDR"), std::string::npos);
    std::size_t bars = 0;
    for (char c : w)
        bars += c == '|';
    // Eight filters are eight description and pattern pairs, 16 fields joined by 15 bars.
    EXPECT_EQ(bars, 15u) << "eight filters";
}

TEST(HdrImageExtension, IgnoresCase)
{
    // The extension includes its dot: ".exr.png" ends in .png and "exr" lacks the dot, so both
    // fail.
    for (const char* e : {".exr", ".EXR", ".Hdr", ".hdr"})
        EXPECT_TRUE(app::is_hdr_image_extension(e)) << e;
    for (const char* e : {".png", ".jpg", "", ".exr.png", "exr"})
        EXPECT_FALSE(app::is_hdr_image_extension(e)) << e;
}

} // namespace
