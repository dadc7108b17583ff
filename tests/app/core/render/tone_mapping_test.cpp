/*
 * Tests the conversion of a float render buffer into images. tone_map_rgba8 writes 8-bit RGBA
 * bytes; compute_images writes a linear float image and an 8-bit display image. For colour, each
 * channel is multiplied by its own scale, raised to a power from the buffer's gamma, clamped to
 * [0, 1] and truncated to bytes, while alpha is only clamped. The cases show gamma limited to the
 * range 0.001 to 1000 before use. make_buffer builds a buffer from listed pixels, and frame_bytes
 * runs tone_map_rgba8 into a new vector.
 */
#include "app/core/render/tone_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A NaN input comes out as full intensity in the bytes and stays NaN in the linear image.
const float nan = std::numeric_limits<float>::quiet_NaN();

// Only size, gamma and pixels are set; each test that needs other scales sets them itself.
std::unique_ptr<vorta::render_buffer_t> make_buffer(int width, int height, std::vector<vorta::render_buffer_t::pixel_t> pixels,
                                                    float gamma = 1.0f)
{
    auto buffer = std::make_unique<vorta::render_buffer_t>();
    buffer->width = width;
    buffer->height = height;
    buffer->gamma = gamma;
    buffer->pixels.assign(pixels.begin(), pixels.end());
    return buffer;
}

std::vector<std::uint8_t> frame_bytes(const std::unique_ptr<vorta::render_buffer_t>& buffer)
{
    tbb::task_group_context context;
    // Four bytes per pixel, pre-filled with 0xAB so any byte the conversion skips would show.
    std::vector<std::uint8_t> out(4 * std::size_t(buffer->width) * std::size_t(buffer->height), 0xAB);
    app::tone_map_rgba8(*buffer, out.data(), context);
    return out;
}

// The frame buffer's byte of one value: trunc(255 × clamp((v × scale)^(gamma / 2.2), 0, 1)).
struct byte_case_t {
    const char* what;
    float value;
    float scale;
    float gamma;
    int expected;
};

const byte_case_t byte_cases[] = {
    {"one", 1.0f, 1.0f, 1.0f, 255},
    {"half, trunc(255 × 0.5^0.4545)", 0.5f, 1.0f, 1.0f, 186},
    {"zero", 0.0f, 1.0f, 1.0f, 0},
    {"above one", 3.0f, 1.0f, 1.0f, 255},
    {"NaN is full intensity", nan, 1.0f, 1.0f, 255},
    {"negative is black", -0.5f, 1.0f, 1.0f, 0},
    {"scale applies before the power", 0.25f, 2.0f, 1.0f, 186},
    {"gamma 2.2 is linear", 0.5f, 1.0f, 2.2f, 127},
    // Gamma 0 as 0.001: 0.5^(0.001 / 2.2) = 0.99969.
    {"gamma 0 as 0.001", 0.5f, 1.0f, 0.0f, 254},
    {"negative gamma as 0.001", 0.5f, 1.0f, -4.0f, 254},
    // Gamma 5000 as 1000: 0.999^(1000 / 2.2) = 0.6347.
    {"gamma 5000 as 1000", 0.999f, 1.0f, 5000.0f, 161},
    {"gamma 1000", 0.999f, 1.0f, 1000.0f, 161},
};

TEST(ToneMapRgba8, ColourBytesFollowTheRule)
{
    for (const byte_case_t& c : byte_cases) {
        auto buffer = make_buffer(1, 1, {{c.value, c.value, c.value, 1.0f}}, c.gamma);
        buffer->scale[0] = buffer->scale[1] = buffer->scale[2] = c.scale;
        const auto bytes = frame_bytes(buffer);
        EXPECT_EQ(bytes[0], c.expected) << c.what;
        EXPECT_EQ(bytes[1], c.expected) << c.what;
        EXPECT_EQ(bytes[2], c.expected) << c.what;
    }
}

TEST(ToneMapRgba8, AlphaIsNeitherScaledNorPowered)
{
    // Alpha 0.5 gives 127, 2 clamps to 255, -1 clamps to 0, and NaN gives 255.
    auto buffer = make_buffer(4, 1, {{0, 0, 0, 0.5f}, {0, 0, 0, 2.0f}, {0, 0, 0, -1.0f}, {0, 0, 0, nan}}, 1.0f);
    buffer->scale[3] = 4.0f; // the fourth multiplier is not used
    const auto bytes = frame_bytes(buffer);
    EXPECT_EQ(bytes[3], 127);
    EXPECT_EQ(bytes[7], 255);
    EXPECT_EQ(bytes[11], 0);
    EXPECT_EQ(bytes[15], 255);
}

TEST(ToneMapRgba8, ChannelsKeepTheirOwnScaleAndPlace)
{
    auto buffer = make_buffer(2, 1, {{1.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.25f, 1.0f, 0.0f}});
    buffer->scale[0] = 0.5f;
    buffer->scale[1] = 2.0f;
    buffer->scale[2] = 1.0f;
    // In the first pixel, 1 × 0.5 = 0.5 gives 186 and 0.5 × 2 = 1 gives 255. In the second, 0.25 ×
    // 2 = 0.5 gives 186, and alpha 0 stays 0.
    EXPECT_EQ(frame_bytes(buffer), (std::vector<std::uint8_t>{186, 255, 0, 255, 0, 186, 255, 0}));
}

TEST(ToneMapRgba8, AgreesWithStdPowOnALargeBufferWithinOne)
{
    // Large enough to be split over several workers.
    const int width = 701, height = 33;
    std::vector<vorta::render_buffer_t::pixel_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        // Values run from 0 to 1.2, so some clamp at 1. Green mirrors red, and blue is red
        // squared.
        const float v = float(i) / float(width * height - 1) * 1.2f;
        pixels.push_back({v, 1.2f - v, v * v, 0.5f});
    }
    const auto buffer = make_buffer(width, height, pixels, 1.3f);
    const auto bytes = frame_bytes(buffer);
    const float k = 1.3f / 2.2f;
    int worst = 0;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c) {
            // The reference applies the rule with std::pow. All inputs are non-negative, so only
            // the upper clamp is needed, and a difference of one byte is allowed.
            const float expected = std::trunc(255.0f * std::min(std::pow(pixels[i][c], k), 1.0f));
            worst = std::max(worst, std::abs(int(bytes[4 * i + c]) - int(expected)));
        }
    EXPECT_LE(worst, 1);
}

TEST(ComputeImages, LinearImageIsTheScaledPowerAndDisplayAddsTwoPointTwo)
{
    auto buffer = make_buffer(4, 2,
                              {{1.0f, 0.5f, 0.0f, 1.0f}, {3.0f, 0.25f, -1.0f, 2.0f}, {nan, 0.5f, 0.5f, 0.5f},
                               {0.5f, 0.5f, 0.5f, 0.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.1f, 0.2f, 0.3f, 0.4f}});
    gilext::rgba32f_image_t linear;
    gilext::rgba8_image_t display;
    tbb::task_group_context context;
    // The linear image is (value × scale) ^ gamma. The display image raises that by a further 1 /
    // 2.2.
    app::compute_images(*buffer, context, linear, display);
    ASSERT_EQ(linear.dimensions(), boost::gil::point_t(4, 2));
    ASSERT_EQ(display.dimensions(), boost::gil::point_t(4, 2));

    const auto lin = boost::gil::const_view(linear);
    const auto dis = boost::gil::const_view(display);
    using boost::gil::at_c;
    // Gamma 1: the linear image is the buffer; values above 1 stay, negative become 0.
    EXPECT_EQ(at_c<0>(lin(0, 0)), 1.0f);
    EXPECT_EQ(at_c<1>(lin(0, 0)), 0.5f);
    EXPECT_EQ(at_c<0>(lin(1, 0)), 3.0f);
    EXPECT_EQ(at_c<2>(lin(1, 0)), 0.0f);
    EXPECT_EQ(at_c<3>(lin(1, 0)), 2.0f);
    EXPECT_TRUE(std::isnan(at_c<0>(lin(2, 0))));
    EXPECT_FLOAT_EQ(at_c<2>(lin(3, 1)), 0.3f);
    // The display image: 0.5 → 186, above 1 → 255, NaN → 255, alpha only clamped.
    EXPECT_EQ(at_c<1>(dis(0, 0)), 186);
    EXPECT_EQ(at_c<0>(dis(1, 0)), 255);
    EXPECT_EQ(at_c<2>(dis(1, 0)), 0);
    EXPECT_EQ(at_c<3>(dis(1, 0)), 255);
    EXPECT_EQ(at_c<0>(dis(2, 0)), 255);
    EXPECT_EQ(at_c<3>(dis(2, 0)), 127);
    // Alpha is only clamped: 0.4 × 255 = 102.
    EXPECT_EQ(at_c<3>(dis(3, 1)), 102);
}

TEST(ComputeImages, GammaIsLimitedAndAppliedToBothImages)
{
    // Each pair holds an out-of-range gamma and the limit it should act as. Both images must match
    // those made with the limit itself.
    for (const auto& [gamma, as] : {std::pair{0.0f, 0.001f}, std::pair{-2.0f, 0.001f}, std::pair{5000.0f, 1000.0f}}) {
        auto odd = make_buffer(1, 1, {{0.999f, 0.5f, 0.001f, 1.0f}}, gamma);
        auto limit = make_buffer(1, 1, {{0.999f, 0.5f, 0.001f, 1.0f}}, as);
        gilext::rgba32f_image_t l1, l2;
        gilext::rgba8_image_t d1, d2;
        tbb::task_group_context context;
        app::compute_images(*odd, context, l1, d1);
        app::compute_images(*limit, context, l2, d2);
        EXPECT_TRUE(boost::gil::equal_pixels(boost::gil::const_view(l1), boost::gil::const_view(l2))) << gamma;
        EXPECT_TRUE(boost::gil::equal_pixels(boost::gil::const_view(d1), boost::gil::const_view(d2))) << gamma;
        // The linear value is 0.999 raised to the limited gamma.
        EXPECT_FLOAT_EQ(boost::gil::at_c<0>(boost::gil::const_view(l1)(0, 0)), std::pow(0.999f, as)) << gamma;
    }
}

TEST(ComputeImages, EmptyBufferGivesEmptyImages)
{
    auto buffer = make_buffer(0, 0, {});
    // Pre-sized 3 × 3, so the check shows the images are resized to the empty buffer.
    gilext::rgba32f_image_t linear(3, 3);
    gilext::rgba8_image_t display(3, 3);
    tbb::task_group_context context;
    app::compute_images(*buffer, context, linear, display);
    EXPECT_EQ(linear.dimensions(), boost::gil::point_t(0, 0));
    EXPECT_EQ(display.dimensions(), boost::gil::point_t(0, 0));
    EXPECT_TRUE(frame_bytes(buffer).empty());
}

} // namespace
