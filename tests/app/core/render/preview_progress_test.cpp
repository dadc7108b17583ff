// The pass observer of preview renders: when it takes the image and how it tone-maps it.

#include "app/core/render/preview_progress.h"

#include "app/core/document_test_support.h"

#include <cmath>

namespace {

// A pass as a renderer reports it: a width × height buffer of one colour, with the given samples
// per pixel.
struct pass_t {
    std::shared_ptr<vorta::render_buffer_t> buffer = std::make_shared<vorta::render_buffer_t>();
    std::shared_ptr<vorta::render_stats_t> stats = std::make_shared<vorta::render_stats_t>();

    pass_t(int width, int height, float samples, vorta::render_buffer_t::pixel_t colour)
    {
        buffer->width = width;
        buffer->height = height;
        buffer->pixels.assign(std::size_t(width) * height, colour);
        stats->samples_per_pixel = samples;
    }
};

class PreviewProgress : public ::testing::Test {
protected:
    // Runs one pass through an observer for a 4 × 2 preview with target 8.
    bool observe(const pass_t& pass, bool emissive = false, std::function<bool(float)> progress = {})
    {
        // Each call builds a new observer writing into the fixture's output, so output holds the
        // image of the last pass that was taken.
        app::preview_progress_t observer(renderer, {4, 2}, 8, emissive, std::move(progress), &output);
        return observer(pass.buffer, pass.stats);
    }
    gilext::rgba8_pixel_t pixel(int x, int y) const
    {
        // variant2::get throws if output holds any image type other than 8-bit RGBA.
        return boost::gil::const_view(boost::variant2::get<gilext::rgba8_image_t>(*output))(x, y);
    }

    plexo::iptr<vorta::i_renderer_t> renderer{new document_test::recording_renderer_t};
    boost::shared_ptr<gilext::any_image_t> output;
};

TEST(preview_bytes, truncate_after_the_display_exponent)
{
    const struct {
        float value;
        int colour, alpha;
    } cases[] = {{0.0f, 0, 0}, {1.0f, 255, 255}, {0.5f, 186, 127}, {4.0f, 255, 255}, {-1.0f, 0, 0}, {NAN, 0, 0}};
    // For 0.5 as colour, 0.5^0.4545 ≈ 0.73, and × 255 = 186.1 truncates to 186. As alpha it is not
    // raised, so 127.5 truncates to 127. Values above 1 clamp to 255, while negatives and NaN give
    // 0.
    for (const auto& c : cases) {
        EXPECT_EQ(app::preview_colour_byte(c.value), c.colour) << c.value;
        EXPECT_EQ(app::preview_alpha_byte(c.value), c.alpha) << c.value;
    }
}

TEST_F(PreviewProgress, TakesTheImageOnceTheTargetIsReachedAtFullSize)
{
    std::vector<float> fractions;
    const auto progress = [&](float f) {
        fractions.push_back(f);
        return true;
    };
    EXPECT_TRUE(observe(pass_t(4, 2, 7.9f, {0.5f, 0.5f, 0.5f, 1}), false, progress)) << "below the target";
    // This 2 × 1 buffer is past the target but not at the 4 × 2 size, so it is not taken. Its
    // fraction of 9/8 is still reported.
    EXPECT_TRUE(observe(pass_t(2, 1, 9.0f, {0.5f, 0.5f, 0.5f, 1}), false, progress)) << "a smaller buffer never finishes";
    EXPECT_FALSE(output);
    pass_t done(4, 2, 8.0f, {0.5f, 1.0f, 0.0f, 0.5f});
    done.buffer->scale[0] = 2.0f; // a gain on red: 0.5 × 2 = 1
    EXPECT_FALSE(observe(done, false, progress));
    ASSERT_TRUE(output);
    EXPECT_EQ(fractions, (std::vector<float>{7.9f / 8, 9.0f / 8, 1.0f}));
    // After the red gain, red is 0.5 × 2 = 1 → 255, green 1 → 255 and blue 0 → 0.
    const auto p = pixel(3, 1);
    EXPECT_EQ(int(p[0]), 255);
    EXPECT_EQ(int(p[1]), 255);
    EXPECT_EQ(int(p[2]), 0);
    EXPECT_EQ(int(p[3]), 127) << "alpha is neither scaled nor raised";
}

TEST_F(PreviewProgress, ACancelStopsWithoutAnImage)
{
    // When the progress callback returns false, the observer returns false and writes no output.
    EXPECT_FALSE(observe(pass_t(4, 2, 8.0f, {1, 1, 1, 1}), false, [](float) { return false; }));
    EXPECT_FALSE(output);
}

TEST_F(PreviewProgress, AnEmissivePreviewIsExposedToAnAverageOfOneTenth)
{
    // Luminance of (4, 4, 4) is 4; scaled to 0.1 each channel becomes 0.1: byte trunc(255 × 0.1^0.4545).
    EXPECT_FALSE(observe(pass_t(4, 2, 8.0f, {4, 4, 4, 1}), true));
    const int expected = int(255.0f * std::pow(0.1f, 0.45454544f));
    // 0.1^0.4545 ≈ 0.351, and × 255 ≈ 89.5, which truncates to 89; the tolerance of 1 absorbs
    // rounding in pow.
    EXPECT_NEAR(int(pixel(0, 0)[0]), expected, 1);
    // A black image keeps its scale (no division by zero).
    EXPECT_FALSE(observe(pass_t(4, 2, 8.0f, {0, 0, 0, 1}), true));
    EXPECT_EQ(int(pixel(1, 1)[0]), 0);
    EXPECT_EQ(int(pixel(1, 1)[3]), 255);
}

} // namespace
