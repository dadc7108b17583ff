/*
 * Tests status_text and render_mode_status_name. status_text builds one status line from renderer
 * name, resolution, frame rate, sample rate, samples per pixel, elapsed time and progress, with 18
 * spaces between fields. render_mode_status_name maps each renderer type to its shown name.
 * stats_of fills render stats with nanosecond times, and text converts the result to std::string
 * so it can be compared with string literals.
 */
#include "app/core/render/status_text.h"

#include "render_api/params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The separator between every two fields of the status line.
const std::string sep(18, ' ');

// Times are in nanoseconds. samples fills pixel_count, the pixels of the last pass.
std::unique_ptr<vorta::render_stats_t> stats_of(float spp, std::int64_t total_ns, std::int64_t last_pass_ns = 0,
                                                std::int64_t samples = 0)
{
    auto stats = std::make_unique<vorta::render_stats_t>();
    stats->samples_per_pixel = spp;
    stats->total_time = total_ns;
    stats->last_pass_time = last_pass_ns;
    stats->pixel_count = samples;
    return stats;
}

std::string text(const plexo::ustring& type, const app::size2_t& resolution, int quality,
                 const std::unique_ptr<vorta::render_stats_t>& stats,
                 std::optional<app::size2_t> buffer)
{
    return app::status_text(type, resolution, quality, *stats, buffer).ToStdString();
}

TEST(StatusText, FullHdGlobalIlluminationExample)
{
    // 12 spp of 64 after 4 s, the last pass 0.4 s over every pixel of 1920 × 1080.
    EXPECT_EQ(text(vorta::params::_gi_renderer_, {1920, 1080}, 64, stats_of(12.0f, 4'000'000'000, 400'000'000, 1920 * 1080),
                   app::size2_t{1920, 1080}),
              "  Global Illumination" + sep + "1920 x 1080 px" + sep + " 2.50 fps" + sep + " 5.18 msps" + sep + " 12.0 spp" +
                  sep + "00:00:04 s" + sep + "18 %");
}

TEST(StatusText, ElapsedTimeAsHoursMinutesSeconds)
{
    struct row_t {
        std::int64_t ns;
        const char* shown;
    } rows[] = {{3'725'000'000'000, "01:02:05 s"}, {360'000'000'000'000, "100:00:00 s"}, {999'999'999, "00:00:00 s"}};
    for (const row_t& row : rows) {
        const std::string t = text({}, {640, 480}, 0, stats_of(1.0f, row.ns), app::size2_t{640, 480});
        // Only the end is compared, since the elapsed time is the last field when quality 0 shows
        // no progress.
        EXPECT_EQ(t.substr(t.size() - std::strlen(row.shown)), row.shown) << row.ns;
    }
}

TEST(StatusText, ProgressAndDone)
{
    struct row_t {
        const char* what;
        int quality;
        float spp;
        std::optional<app::size2_t> buffer;
        std::string tail;
    } rows[] = {
        {"a quarter of the pixels counts a quarter", 64, 32.0f, app::size2_t{960, 540}, "00:00:00 s" + sep + "12 %"},
        {"target reached at full size", 64, 64.0f, app::size2_t{1920, 1080}, "00:00:00 s" + sep + "Done"},
        {"target reached on a preview is not done", 64, 64.0f, app::size2_t{960, 540}, "00:00:00 s" + sep + "25 %"},
        {"beyond the target", 16, 40.0f, app::size2_t{1920, 1080}, sep + "Done"},
        {"no target: no progress", 0, 64.0f, app::size2_t{1920, 1080}, "00:00:00 s"},
        {"no buffer yet: no progress", 64, 0.0f, std::nullopt, "00:00:00 s"},
    };
    for (const row_t& row : rows) {
        const std::string t = text({}, {1920, 1080}, row.quality, stats_of(row.spp, 0), row.buffer);
        // Guards the substr below against a line shorter than the expected tail.
        ASSERT_GE(t.size(), row.tail.size()) << row.what;
        EXPECT_EQ(t.substr(t.size() - row.tail.size()), row.tail) << row.what;
    }
}

TEST(StatusText, ModeNamesByConstant)
{
    using namespace vorta::params;
    EXPECT_EQ(app::render_mode_status_name(_gi_renderer_), "Global Illumination");
    EXPECT_EQ(app::render_mode_status_name(_studio_renderer_), "Studio");
    EXPECT_EQ(app::render_mode_status_name(_albedo_renderer_), "Albedo");
    EXPECT_EQ(app::render_mode_status_name(_normal_renderer_), "Normal");
    EXPECT_EQ(app::render_mode_status_name(_dl_renderer_), "Direct");
    EXPECT_EQ(app::render_mode_status_name(_depth_renderer_), "Depth");
    // An empty or unknown type is shown as Global Illumination.
    EXPECT_EQ(app::render_mode_status_name(plexo::ustring()), "Global Illumination");
    EXPECT_EQ(app::render_mode_status_name(plexo::ustring("no such renderer")), "Global Illumination");
}

TEST(StatusText, ZeroPassTimeShowsZeroSpeed)
{
    const std::string t = text(vorta::params::_depth_renderer_, {8, 8}, 0, stats_of(0.0f, 0), std::nullopt);
    // With zero pass time both speeds show 0.00. With no buffer the progress field is left out,
    // and spp is padded to width five.
    EXPECT_EQ(t, "  Depth" + sep + "8 x 8 px" + sep + " 0.00 fps" + sep + " 0.00 msps" + sep + "  0.0 spp" + sep + "00:00:00 s");
}

} // namespace
