// The windowless parts of the animation tools: stored settings and their fallbacks, the
// choices' rows, frame times and names, and the preview's clock.

#include "app/core/animation/animation_choices.h"
#include "app/core/animation/animation_frames.h"
#include "app/core/animation/animation_preview_clock.h"
#include "app/core/animation/animation_settings.h"
#include "app/core/core_test_support.h"

#include "render_api/params.h"
#include "scenix/params.h"

#include <boost/any.hpp>

#include <cmath>
#include <limits>

namespace {

using app::animation_settings_t;
using vec2i = scenix::math::vec<int, 2>;

// These floats are not finite; stored as quality or fps, each is put aside with one log line and
// the default taken, not clamped.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

// One stored project document and what read_animation_settings must make of it, including how many
// log lines the read may write.
struct stored_case {
    const char* what;
    plexo::any_map document;
    vec2i resolution;
    float quality;
    float fps;
    std::size_t logged; // lines saying which stored value was put aside
};

TEST(animation_settings, unusable_stored_values_take_the_defaults)
{
    // Defaults are 720 x 480, quality 4 and 25 fps, and the usable ranges are 16 to 16384 per
    // side, 1 to 8192 for quality and 1 to 1000 for fps. A finite quality above 8192 is brought
    // down to 8192 with one line (3e9 gives 8192). Any other bad value, such as fps 1000.5 or
    // quality 0.5, takes its default. One bad side puts the whole resolution aside, so 15 x 480
    // gives 720 x 480. Values of another type (string, double, int) take the defaults and log
    // nothing.
    const stored_case cases[] = {
        {"no anim keys", {}, {720, 480}, 4.f, 25.f, 0},
        {"usable values", {{"anim resolution", vec2i(64, 48)}, {"anim quality", 64.f}, {"anim fps", 24.f}}, {64, 48}, 64.f, 24.f, 0},
        {"sides at the limits", {{"anim resolution", vec2i(16, 16384)}, {"anim quality", 1.f}}, {16, 16384}, 1.f, 25.f, 0},
        {"rates and quality at the limits", {{"anim quality", 8192.f}, {"anim fps", 1000.f}}, {720, 480}, 8192.f, 1000.f, 0},
        {"lowest rate", {{"anim fps", 1.f}}, {720, 480}, 4.f, 1.f, 0},
        {"side too small", {{"anim resolution", vec2i(15, 480)}}, {720, 480}, 4.f, 25.f, 1},
        {"side too large", {{"anim resolution", vec2i(720, 16385)}}, {720, 480}, 4.f, 25.f, 1},
        {"no frame would finish", {{"anim quality", 0.5f}, {"anim fps", 0.f}}, {720, 480}, 4.f, 25.f, 2},
        {"negative", {{"anim quality", -1.f}, {"anim fps", -25.f}}, {720, 480}, 4.f, 25.f, 2},
        {"not a number", {{"anim quality", nan_value}, {"anim fps", nan_value}}, {720, 480}, 4.f, 25.f, 2},
        {"infinite", {{"anim quality", inf_value}, {"anim fps", inf_value}}, {720, 480}, 4.f, 25.f, 2},
        // Beyond what an int holds (converting them was undefined), and rates whose frame
        // loops never ended.
        {"quality too high", {{"anim quality", 3e9f}}, {720, 480}, 8192.f, 25.f, 1},
        {"largest float", {{"anim quality", std::numeric_limits<float>::max()}, {"anim fps", std::numeric_limits<float>::max()}},
         {720, 480}, 8192.f, 25.f, 2},
        {"rate too high", {{"anim fps", 1e7f}}, {720, 480}, 4.f, 25.f, 1},
        {"rate just too high", {{"anim fps", 1000.5f}}, {720, 480}, 4.f, 25.f, 1},
        {"rate below one frame a second", {{"anim fps", 0.5f}}, {720, 480}, 4.f, 25.f, 1},
        {"smallest rate", {{"anim fps", std::numeric_limits<float>::denorm_min()}}, {720, 480}, 4.f, 25.f, 1},
        {"other types", {{"anim resolution", std::string("64x48")}, {"anim quality", 64.0}, {"anim fps", 30}}, {720, 480}, 4.f, 25.f, 0},
    };
    for (const stored_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the count below holds only the lines this case's read wrote.
        core_test::log_capture_t log;
        const animation_settings_t settings = app::read_animation_settings(c.document);
        EXPECT_EQ(settings.resolution.x(), c.resolution.x());
        EXPECT_EQ(settings.resolution.y(), c.resolution.y());
        EXPECT_EQ(settings.quality, c.quality);
        EXPECT_EQ(settings.fps, c.fps);
        const std::vector<wxString> lines = log.messages();
        EXPECT_EQ(lines.size(), c.logged);
        for (const wxString& line : lines) {
            EXPECT_TRUE(line.StartsWith("The project's \"anim ")) << line;
        }
    }
}

TEST(animation_settings, the_five_switched_settings_are_copied_or_take_document_defaults)
{
    // The document holds six keys, and anim fps is the one save_switched_settings must leave out,
    // so five come back with their values or sizes as stored.
    const plexo::any_map renderer{{vorta::params::_quality_, 7}};
    const std::vector<boost::any> sensor{plexo::ustring("root"), plexo::ustring("cam")};
    const plexo::any_map full{{"renderer", renderer},     {"current sensor", sensor},
                              {"current time", 1.5f},     {"motion blur", true},
                              {scenix::params::_shutter_speed_, 80.f}, {"anim fps", 30.f}};
    const plexo::any_map saved = app::save_switched_settings(full);
    EXPECT_EQ(saved.size(), 5u);
    EXPECT_EQ(boost::any_cast<plexo::any_map>(saved.at("renderer")).size(), 1u);
    EXPECT_EQ(boost::any_cast<std::vector<boost::any>>(saved.at("current sensor")).size(), 2u);
    EXPECT_EQ(boost::any_cast<float>(saved.at("current time")), 1.5f);
    EXPECT_TRUE(boost::any_cast<bool>(saved.at("motion blur")));
    EXPECT_EQ(boost::any_cast<float>(saved.at(scenix::params::_shutter_speed_)), 80.f);

    // A project without them: no key_not_found, the document defaults instead, and no
    // camera path that would move the document's camera when restored.
    const plexo::any_map fallback = app::save_switched_settings({{"current time", 2.0}});
    // Here current time is a double, not a float, so it counts as absent and comes back as 0. With
    // no stored sensor no current sensor key is written. The renderer falls back to a five-entry
    // map of the GI type, motion blur to false and shutter speed to 50.
    EXPECT_EQ(fallback.count("current sensor"), 0u);
    const auto& default_renderer = boost::any_cast<const plexo::any_map&>(fallback.at("renderer"));
    EXPECT_EQ(boost::any_cast<plexo::ustring>(default_renderer.at(scenix::params::_type_)), vorta::params::_gi_renderer_);
    EXPECT_EQ(default_renderer.size(), 5u);
    EXPECT_EQ(boost::any_cast<float>(fallback.at("current time")), 0.f);
    EXPECT_FALSE(boost::any_cast<bool>(fallback.at("motion blur")));
    EXPECT_EQ(boost::any_cast<float>(fallback.at(scenix::params::_shutter_speed_)), 50.f);
}

TEST(animation_choices, values_no_preset_holds_show_in_the_last_row)
{
    // 1024 x 768 matches no preset, so row 2 is relabelled with the value and selected. Passing
    // those relabelled rows back with 1280 x 720 still finds the preset in row 1, and 720 x 480
    // leaves the labels unchanged.
    const auto resolution = app::resolution_rows(app::resolution_labels(), {1024, 768});
    EXPECT_EQ(resolution.selected, 2);
    EXPECT_EQ(resolution.labels[2], "1024 x 768 (Custom)");
    const auto preset = app::resolution_rows(resolution.labels, {1280, 720});
    EXPECT_EQ(preset.selected, 1);
    EXPECT_EQ(app::resolution_rows(app::resolution_labels(), {720, 480}).labels, app::resolution_labels());

    // 24 fps matches no preset and goes to row 2 with the rate in its label, while 30 fps selects
    // row 0.
    const auto fps = app::fps_rows(app::fps_labels(), 24.f);
    EXPECT_EQ(fps.selected, 2);
    EXPECT_EQ(fps.labels[2], "Custom (24 fps)");
    EXPECT_EQ(app::fps_rows(app::fps_labels(), 30.f).selected, 0);
    EXPECT_EQ(app::fps_rows(app::fps_labels(), 15.f).selected, 2);

    struct quality_case {
        float quality;
        int row;
        const char* last_label;
    };
    // 4, 64 and 1024 select rows 0, 2 and 4. 8192 matches no preset and lands in the last row, row
    // 5. The custom label drops the fraction, so 12.7 shows as 12 spp.
    const quality_case qualities[] = {
        {64.f, 2, "Custom"}, {4.f, 0, "Custom"}, {1024.f, 4, "Custom"}, {8192.f, 5, "Custom (8192 spp)"}, {12.7f, 5, "Custom (12 spp)"},
    };
    for (const quality_case& c : qualities) {
        SCOPED_TRACE(c.quality);
        // Start from a row that showed a custom value: a preset match puts "Custom" back.
        auto labels = app::quality_labels();
        labels.back() = "Custom (99 spp)";
        const auto rows = app::quality_rows(labels, c.quality);
        EXPECT_EQ(rows.selected, c.row);
        EXPECT_EQ(rows.labels.back(), c.last_label);
        // Row 2 keeps its label whatever the quality; only the last row is rewritten.
        EXPECT_EQ(rows.labels[2], "Medium (64 spp)");
    }
}

TEST(animation_choices, custom_quality_is_brought_into_range)
{
    // Typed values are kept between 4 and 8192: 2 and -7 become 4, and 100000 becomes 8192.
    const std::pair<int, int> cases[] = {{2, 4}, {4, 4}, {500, 500}, {8192, 8192}, {100000, 8192}, {-7, 4}};
    for (const auto& [typed, kept] : cases) {
        EXPECT_EQ(app::clamp_custom_quality(typed), kept) << typed;
    }
    EXPECT_EQ(app::quality_rows(app::quality_labels(), float(app::clamp_custom_quality(100000))).labels.back(), "Custom (8192 spp)");
}

TEST(animation_frames, frames_are_counted_from_zero_seconds_in_single_precision)
{
    struct span_case {
        float start, end, fps;
        std::int64_t first;
        std::int64_t count;
    };
    // Frame times are sums of 1/fps added in float from zero seconds. At 25 fps, ten durations sum
    // to slightly under 0.4, so frame 10 falls inside 0 to 0.4 and the count is 11. Fifty
    // durations sum to slightly under 2, so a start at 2 gives first frame 51. Times before zero
    // hold no frame, so -1 to 0.1 counts frames 0, 1 and 2. Past the limit both values come back
    // as max_animation_frames + 1.
    const span_case cases[] = {
        {0.f, 0.4f, 25.f, 0, 11},   // the sum of ten durations stays a hair below 0.4
        {0.f, 0.38f, 25.f, 0, 10},
        {2.f, 2.19f, 25.f, 51, 4},  // fifty durations stay below 2 s
        {-1.f, 0.1f, 25.f, 0, 3},
        {0.f, 1.f, 15.f, 0, 15},
        {1.f, 1.f, 25.f, 25, 0},    // a span holding no frame
        {2.f, 1.f, 25.f, 51, 0},
        // Spans beyond the limit end their loops past it, also where the running sum
        // stops growing (at 1000 fps from about 32768 s on) or never reaches the start.
        {0.f, 1e9f, 1000.f, 0, app::max_animation_frames + 1},
        {0.f, 1e9f, 1.f, 0, app::max_animation_frames + 1},
        {1e9f, 2e9f, 25.f, app::max_animation_frames + 1, app::max_animation_frames + 1},
    };
    for (const span_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        const app::frame_position_t first = app::first_frame(c.start, c.fps);
        EXPECT_EQ(first.index, c.first);
        // Past the limit the index is only a cap, and the running sum may never have reached the
        // start, so the time is checked only within it.
        if (first.index <= app::max_animation_frames) {
            EXPECT_GE(first.time, c.start);
        }
        EXPECT_EQ(app::frame_count(c.start, c.end, c.fps), c.count);
    }
}

TEST(animation_frames, names_progress_and_outputs)
{
    namespace fs = boost::filesystem;
    // Names get a hyphen and the index, padded to four digits, before the last extension. A longer
    // index keeps all its digits, the extension keeps its case, and earlier dots stay in the stem.
    EXPECT_EQ(app::frame_file("/out/walk.png", 0), fs::path("/out/walk-0000.png"));
    EXPECT_EQ(app::frame_file("/out/walk.PNG", 51), fs::path("/out/walk-0051.PNG"));
    EXPECT_EQ(app::frame_file("/out/my walk.v2.jpg", 12345), fs::path("/out/my walk.v2-12345.jpg"));
    // The extension is lowercased and taken from the file name only, so a dot in a folder name
    // gives nothing.
    EXPECT_EQ(app::lower_extension("/a.b/Walk.HDR"), ".hdr");
    EXPECT_EQ(app::lower_extension("/a.b/walk"), "");

    // Video extensions match in any case but need their leading dot, so .mp and a bare mp4 are not
    // video.
    for (const char* video : {".mp4", ".MP4", ".mov", ".Mov", ".m4v", ".mpg", ".M2V"}) {
        EXPECT_TRUE(app::is_video_extension(video)) << video;
    }
    for (const char* other : {".png", ".jpg", ".hdr", ".exr", "", ".mp", "mp4"}) {
        EXPECT_FALSE(app::is_video_extension(other)) << other;
    }

    // The time is right-aligned six wide with two decimals. An empty name still leaves its
    // separator.
    EXPECT_EQ(app::frame_label(L"Intro", 42, 1.68f, 37), L"Intro - Frame 0042 -   1.68s - 37%");
    EXPECT_EQ(app::frame_label(L"", 3, 0.12f, 5), L" - Frame 0003 -   0.12s - 5%");
    // Passes after the last frame report times past the end; a gauge must stay in range.
    EXPECT_EQ(app::frame_percentage(0.5f, 0.f, 1.f), 50);
    EXPECT_EQ(app::frame_percentage(1.3f, 0.f, 1.f), 100);
    EXPECT_EQ(app::frame_percentage(-0.2f, 0.f, 1.f), 0);
    EXPECT_EQ(app::frame_percentage(1.f, 1.f, 1.f), 100);
}

// Scenes: Intro 0…2 s, moving 2…3, Middle 3…4, moving 4…5, "50% End" 5…6.
plexo::any_map preview_camera()
{
    // Each scene holds for scene_dt seconds and then moves to the next over transition_dt, so
    // Intro's 2 and 1 give 0 to 2 and 2 to 3.
    auto scene = [](const char* name, float dt, float transition) {
        return plexo::any_map{{scenix::params::_name_, std::string(name)},
                              {scenix::params::_scene_dt_, dt},
                              {scenix::params::_transition_dt_, transition}};
    };
    return {{scenix::params::_scenes_, std::vector<plexo::any_map>{scene("Intro", 2, 1), scene("Middle", 1, 1), scene("50% End", 1, 1)}}};
}

struct fake_clock {
    std::int64_t now = 1'000'000'000;
    void advance(double seconds) { now += std::int64_t(seconds * 1e9); }
    app::animation_preview_clock_t::clock_t reader()
    {
        // The reader captures this, so the fake_clock must outlive any preview built with it.
        return [this] { return now; };
    }
};

TEST(animation_preview_clock, plays_in_real_time_and_wraps_with_the_overshoot)
{
    fake_clock clock;
    // Start scene 0 and end scene 1 give a span from 0 to the end of Middle at 4 s. Before any
    // tick the time sits at the start.
    app::animation_preview_clock_t preview(preview_camera(), 0, 1, clock.reader());
    EXPECT_EQ(preview.start(), 0.f);
    EXPECT_EQ(preview.end(), 4.f);
    preview.play();
    EXPECT_TRUE(preview.playing());
    EXPECT_EQ(preview.time(), 0.f);
    EXPECT_EQ(preview.slider_value(1000), 0);

    clock.advance(2.5);
    preview.tick();
    EXPECT_FLOAT_EQ(preview.time(), 2.5f);
    EXPECT_EQ(preview.slider_text(), "    2.5s - Intro");
    // The slider maps the span onto its range: 2.5 of 4 s on 1000 steps is 625.
    EXPECT_EQ(preview.slider_value(1000), 625);

    clock.advance(1.49);
    preview.tick();
    EXPECT_NEAR(preview.time(), 3.99f, 1e-4);
    clock.advance(0.02);
    preview.tick();
    // 3.99 plus 0.02 is 4.01, past the end at 4. The 0.01 overshoot is kept after wrapping to the
    // start.
    EXPECT_NEAR(preview.time(), 0.01f, 1e-4);
}

TEST(animation_preview_clock, dragging_holds_the_time_and_pause_keeps_it)
{
    fake_clock clock;
    app::animation_preview_clock_t preview(preview_camera(), 0, 1, clock.reader());
    preview.play();
    // Dragging to 500 of 1000 sets 2 s, and the time holds there while the clock runs on.
    preview.thumb_track(500, 1000);
    EXPECT_FLOAT_EQ(preview.time(), 2.f);
    clock.advance(1.0);
    preview.tick();
    EXPECT_FLOAT_EQ(preview.time(), 2.f);
    clock.advance(3.0);
    // Release at 250 sets 1 s, and play goes on from that moment, so the 3 s spent dragging are
    // not added.
    preview.thumb_release(250, 1000);
    EXPECT_FLOAT_EQ(preview.time(), 1.f);
    clock.advance(0.5);
    preview.tick();
    EXPECT_FLOAT_EQ(preview.time(), 1.5f);

    preview.pause();
    EXPECT_FALSE(preview.playing());
    clock.advance(10.0);
    preview.play();
    clock.advance(0.25);
    preview.tick();
    EXPECT_FLOAT_EQ(preview.time(), 1.75f);
}

TEST(animation_preview_clock, scene_buttons_cycle_from_the_start_scene_to_the_last_scene)
{
    fake_clock clock;
    // Start at Middle, end at Middle: the jumps still reach the camera's last scene.
    app::animation_preview_clock_t preview(preview_camera(), 1, 1, clock.reader());
    EXPECT_EQ(preview.time(), 3.f);
    preview.next_scene();
    // From 3 s the next scene is 50% End at 5 s, beyond the span's end. One more step wraps back
    // to the start scene, and previous_scene walks the same cycle backwards.
    EXPECT_EQ(preview.time(), 5.f);
    EXPECT_EQ(preview.slider_text(), "    5.0s - 50% End");
    preview.next_scene();
    EXPECT_EQ(preview.time(), 3.f);
    preview.previous_scene();
    EXPECT_EQ(preview.time(), 5.f);
    preview.previous_scene();
    EXPECT_EQ(preview.time(), 3.f);
}

TEST(animation_preview_clock, a_span_of_no_length_keeps_the_start_time)
{
    fake_clock clock;
    // Start scene 2 with end scene 0 gives a span of no length at 5 s. Ticks, the slider and a
    // release all keep the start time, and the zero length never shows up as NaN.
    app::animation_preview_clock_t preview(preview_camera(), 2, 0, clock.reader());
    preview.play();
    clock.advance(0.7);
    preview.tick();
    EXPECT_EQ(preview.time(), 5.f);
    EXPECT_EQ(preview.slider_value(1000), 0);
    preview.thumb_release(600, 1000);
    EXPECT_EQ(preview.time(), 5.f);
    EXPECT_FALSE(std::isnan(preview.time()));
}

} // namespace
