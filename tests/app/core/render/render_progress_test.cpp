/*
 * Tests three render-progress functions against fixed inputs, including zero and mismatched sizes.
 * rendering_done decides when a render counts as finished. render_progress_percent gives the
 * percent the status shows. selection_mask_size picks the size of the selection mask.
 */
#include "app/core/render/render_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderingDone, AtTheTargetAtFullResolutionOnly)
{
    const app::size2_t full{1920, 1080};
    struct row_t {
        const char* what;
        int quality;
        float spp;
        app::size2_t buffer;
        bool done;
    } rows[] = {
        {"64.0 of 64", 64, 64.0f, full, true},
        {"63.9 of 64", 64, 63.9f, full, false},
        {"beyond", 64, 80.0f, full, true},
        {"quality 0 never", 0, 1000.0f, full, false},
        {"smaller buffer never", 64, 64.0f, {960, 540}, false},
        {"other width", 64, 64.0f, {1920, 1081}, false},
    };
    // A row is done only when quality is above zero, spp reaches quality, and the buffer matches
    // the full size in both dimensions.
    for (const row_t& row : rows)
        EXPECT_EQ(app::rendering_done(row.quality, row.spp, row.buffer, full), row.done) << row.what;
}

TEST(RenderProgressPercent, CountsPreviewPixelsInProportion)
{
    // A quarter of the pixels at half the target counts a quarter: 32 / 64 × (960 × 540) / (1920 ×
    // 1080) = 0.125, so 12.
    EXPECT_EQ(app::render_progress_percent(64, 32.0f, {960, 540}, {1920, 1080}), 12);
    // At full size only spp counts: 12 / 64 = 18.75, truncated to 18.
    EXPECT_EQ(app::render_progress_percent(64, 12.0f, {1920, 1080}, {1920, 1080}), 18);
    // Samples beyond the target stop at 100.
    EXPECT_EQ(app::render_progress_percent(16, 64.0f, {1920, 1080}, {1920, 1080}), 100);
    // A zero full size yields 0.
    EXPECT_EQ(app::render_progress_percent(16, 8.0f, {1920, 1080}, {0, 0}), 0);
}

TEST(SelectionMaskSize, AboutTwoHundredThousandPixelsAtTheImageAspect)
{
    // 596 × 335 = 199,660 pixels, which keeps 1920:1080 within rounding.
    EXPECT_EQ(app::selection_mask_size({1920, 1080}), (app::size2_t{596, 335}));
    // A square image gets 447 × 447 = 199,809 pixels.
    EXPECT_EQ(app::selection_mask_size({256, 256}), (app::size2_t{447, 447}));
    EXPECT_EQ(app::selection_mask_size({1080, 1920}), (app::size2_t{335, 596}));
    // A zero side gives an empty mask.
    EXPECT_EQ(app::selection_mask_size({0, 1080}), (app::size2_t{0, 0}));
}

} // namespace
