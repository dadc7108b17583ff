// Frames taken from the renderer's passes: only passes of the applied time count, a
// still camera reuses its picture, failures are counted, and the files carry their names.

#include "app/core/animation/animation_frame_taker.h"
#include "app/core/core_test_support.h"

#include "imaging/image_io.h"
#include "scenix/params.h"

#include <boost/gil/algorithm.hpp>

#include <cstdio>
#include <set>
#include <stdexcept>

namespace {

namespace fs = boost::filesystem;
namespace gil = boost::gil;
using app::animation_frame_taker_t;
using core_test::temp_folder_t;

constexpr int width = 8;
constexpr int height = 6;

// Two 0.1 s scenes joined by a 0.18 s transition: frames 0–2 hold still, 3–6 move, 7–9
// hold again (10 frames at 25 fps).
plexo::any_map walk_camera()
{
    auto scene = [](const char* name, float dt, float transition) {
        return plexo::any_map{{scenix::params::_name_, std::string(name)},
                              {scenix::params::_scene_dt_, dt},
                              {scenix::params::_transition_dt_, transition}};
    };
    return {{scenix::params::_scenes_, std::vector<plexo::any_map>{scene("Start", 0.1f, 0.18f), scene("Stop", 0.1f, 0.18f)}}};
}

app::animation_job_t walk_job(const fs::path& output)
{
    app::animation_job_t job;
    job.camera = walk_camera();
    job.start_time = 0.f;
    job.end_time = 0.38f;
    job.fps = 25.f;
    job.quality = 4.f;
    job.resolution = {width, height};
    job.output = output;
    return job;
}

// A renderer stand-in: a buffer at the animation's size whose picture changes with every
// computation, so that reused and recomputed frames can be told apart.
struct fake_render {
    vorta::render_buffer_t buffer;
    vorta::render_stats_t stats;
    int computed = 0;
    std::vector<std::pair<fs::path, int>> written; // file and the image's pixel-type index
    std::vector<int> pictures;                     // which computation each written frame shows

    fake_render()
    {
        buffer.width = width;
        buffer.height = height;
    }

    animation_frame_taker_t::compute_images_t compute()
    {
        return [this](const vorta::render_buffer_t& b, app::animation_images_t& images) {
            ++computed;
            images.linear.recreate(b.width, b.height);
            images.display.recreate(b.width, b.height);
            gil::fill_pixels(gil::view(images.linear), gilext::rgba32f_pixel_t(computed * 0.1f, 0.f, 0.f, 1.f));
            gil::fill_pixels(gil::view(images.display), gilext::rgba8_pixel_t(std::uint8_t(computed * 20), 0, 0, 255));
        };
    }

    animation_frame_taker_t::frame_writer_t recorder()
    {
        return [this](const fs::path& file, const gilext::any_image_view_t& view) {
            written.emplace_back(file, int(view.index()));
            pictures.push_back(computed);
        };
    }

    animation_frame_taker_t::pass_report_t pass(animation_frame_taker_t& taker, float samples)
    {
        stats.samples_per_pixel = samples;
        return taker.on_pass(buffer, stats);
    }

    // Renders to the end: every frame reaches its samples, and its time is applied before
    // the next pass.
    int run(animation_frame_taker_t& taker)
    {
        int passes = 0;
        for (; passes < 1000; ++passes) {
            const auto report = pass(taker, 4.f);
            if (report.finished) {
                break;
            }
            if (report.next_frame) {
                taker.time_applied(report.generation);
            }
        }
        return passes;
    }
};

TEST(animation_frame_taker, passes_of_the_previous_time_are_not_taken_as_the_next_frame)
{
    fake_render render;
    animation_frame_taker_t taker(render.compute(), render.recorder());
    auto job = walk_job("/out/walk.png");
    job.start_time = 0.2f; // in the transition: every frame needs a new picture
    job.end_time = 0.3f;
    taker.time_applied(taker.begin(job));
    const std::int64_t first = taker.frame_index();

    EXPECT_TRUE(render.pass(taker, 2.f).report);
    EXPECT_TRUE(render.written.empty()); // below the quality target

    const auto taken = render.pass(taker, 4.f);
    ASSERT_EQ(render.written.size(), 1u);
    ASSERT_TRUE(taken.next_frame);
    EXPECT_EQ(taker.frame_index(), first + 1);

    // The renderer is still at the old time: its passes meet the target but are not the
    // next frame.
    for (int i = 0; i < 3; ++i) {
        render.pass(taker, 8.f + i);
    }
    EXPECT_EQ(render.written.size(), 1u);

    taker.time_applied(taken.generation);
    render.pass(taker, 4.f);
    EXPECT_EQ(render.written.size(), 2u);
    EXPECT_EQ(render.computed, 2);
}

TEST(animation_frame_taker, passes_before_the_first_time_is_applied_are_not_frame_zero)
{
    // A renderer left running by a preview meets the quality target at the preview's time
    // until the render's settings reach it.
    fake_render render;
    animation_frame_taker_t taker(render.compute(), render.recorder());
    for (int render_number = 0; render_number < 2; ++render_number) {
        SCOPED_TRACE(render_number);
        render.written.clear();
        render.pictures.clear();
        const std::uint64_t first = taker.begin(walk_job("/out/walk.png"));
        EXPECT_TRUE(taker.awaiting_time());
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(render.pass(taker, 64.f).next_frame);
        }
        EXPECT_TRUE(render.written.empty()) << "a pass of what ran before became a frame";
        const int computed_before = render.computed;

        taker.time_applied(first);
        EXPECT_FALSE(taker.awaiting_time());
        render.run(taker);
        ASSERT_EQ(render.written.size(), 10u);
        EXPECT_EQ(render.written[0].first, "/out/walk-0000.png");
        EXPECT_EQ(render.pictures[0], computed_before + 1) << "frame 0 shows the first picture of this render";
        EXPECT_EQ(render.pictures[2], render.pictures[0]) << "the hold reuses frame 0's picture";
    }
}

TEST(animation_frame_taker, a_still_camera_reuses_its_picture_without_waiting_for_samples)
{
    fake_render render;
    animation_frame_taker_t taker(render.compute(), render.recorder());
    taker.time_applied(taker.begin(walk_job("/out/walk.png")));
    EXPECT_EQ(taker.frame_total(), 10);

    const auto first = render.pass(taker, 4.f); // frame 0 reaches the target
    ASSERT_TRUE(first.next_frame);
    taker.time_applied(first.generation);
    for (int i = 0; i < 20 && render.written.size() < 3; ++i) {
        const auto report = render.pass(taker, 0.f);
        if (report.next_frame) {
            taker.time_applied(report.generation);
        }
    }
    // Frames 1 and 2 hold still in the first scene: written at once from frame 0's picture.
    EXPECT_EQ(render.written.size(), 3u);
    EXPECT_EQ(render.computed, 1);
    // Frame 3 moves: it waits for samples.
    const auto before = render.written.size();
    render.pass(taker, 0.f);
    render.pass(taker, 1.f);
    EXPECT_EQ(render.written.size(), before);

    render.run(taker);
    ASSERT_EQ(render.written.size(), 10u);
    // Frames 0–2 show one picture, 3–6 move and each get their own, 8–9 hold still in the
    // second scene and show one picture again.
    const std::vector<int>& p = render.pictures;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    for (int i = 3; i <= 6; ++i) {
        EXPECT_GT(p[i], p[i - 1]) << i;
    }
    EXPECT_EQ(p[8], p[9]);
    for (int i = 0; i < 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "walk-%04d.png", i);
        EXPECT_EQ(render.written[i].first, fs::path("/out") / name);
        EXPECT_EQ(render.written[i].second, int(gilext::rgba8_index));
    }
    EXPECT_EQ(taker.failures().failed, 0);
    EXPECT_EQ(taker.failures().frames, 10);
}

TEST(animation_frame_taker, first_frame_and_span_follow_the_timeline)
{
    struct span_case {
        float start, end;
        const char* first_name;
        size_t frames;
    };
    const span_case cases[] = {{2.f, 2.1f, "walk-0051.png", 2}, {0.f, 0.4f, "walk-0000.png", 11}};
    for (const span_case& c : cases) {
        SCOPED_TRACE(c.first_name);
        fake_render render;
        animation_frame_taker_t taker(render.compute(), render.recorder());
        auto job = walk_job("/out/walk.png");
        job.start_time = c.start;
        job.end_time = c.end;
        taker.time_applied(taker.begin(job));
        render.run(taker);
        ASSERT_EQ(render.written.size(), c.frames);
        EXPECT_EQ(render.written.front().first.filename(), c.first_name);
    }
}

TEST(animation_frame_taker, floating_point_extensions_get_the_linear_image)
{
    for (const char* name : {"walk.hdr", "walk.EXR"}) {
        fake_render render;
        animation_frame_taker_t taker(render.compute(), render.recorder());
        taker.time_applied(taker.begin(walk_job(fs::path("/out") / name)));
        render.run(taker);
        ASSERT_EQ(render.written.size(), 10u);
        EXPECT_EQ(render.written[0].second, int(gilext::rgba32f_index)) << name;
    }
}

TEST(animation_frame_taker, failed_frames_are_counted_and_the_others_written)
{
    temp_folder_t folder;
    fake_render render;
    int attempt = 0;
    animation_frame_taker_t taker(render.compute(), [&](const fs::path& file, const gilext::any_image_view_t& view) {
        const int frame = attempt++;
        if (frame == 3 || frame == 7) {
            throw std::runtime_error("disk full at " + file.filename().string());
        }
        animation_frame_taker_t::write_image_file(file, view);
    });
    // The typed upper-case extension stays in the names; the writer still knows the format.
    taker.time_applied(taker.begin(walk_job(folder.path() / "walk.PNG")));
    render.run(taker);

    const app::frame_failures_t failures = taker.failures();
    EXPECT_EQ(failures.failed, 2);
    EXPECT_EQ(failures.frames, 10);
    EXPECT_EQ(failures.first_error, "disk full at walk-0003.PNG");
    for (int i = 0; i < 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "walk-%04d.PNG", i);
        EXPECT_EQ(fs::exists(folder.path() / name), i != 3 && i != 7) << name;
    }
    boost::shared_ptr<gilext::any_image_t> image;
    float gamma = 0;
    gilext::read_image((folder.path() / "walk-0000.PNG").string(), image, &gamma);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), width);
}

TEST(animation_frame_taker, exceptions_of_the_picture_never_leave_the_render_thread)
{
    fake_render render;
    int calls = 0;
    animation_frame_taker_t taker(
        [&](const vorta::render_buffer_t&, app::animation_images_t&) {
            if (calls++ == 0) {
                throw std::bad_alloc();
            }
        },
        render.recorder());
    taker.time_applied(taker.begin(walk_job("/out/walk.png")));
    EXPECT_NO_THROW(render.run(taker));
    // The failed first picture is not reused for the still frames after it.
    EXPECT_EQ(taker.failures().failed, 1);
    EXPECT_EQ(render.written.size(), 9u);
    EXPECT_GE(calls, 2);
}

TEST(animation_frame_taker, video_frames_go_to_the_open_encoder)
{
    temp_folder_t folder;
    fake_render render;
    render.buffer.width = 64;
    render.buffer.height = 48;
    animation_frame_taker_t taker(render.compute(), render.recorder());
    auto job = walk_job(folder.path() / "walk.mp4");
    job.resolution = {64, 48};
    job.encoder = std::make_shared<app::av_encoder_t>();
    ASSERT_TRUE(job.encoder->open(job.output.wstring(), job.resolution, 25));
    taker.time_applied(taker.begin(job));
    render.run(taker);
    job.encoder->close();
    EXPECT_TRUE(render.written.empty());
    EXPECT_EQ(taker.failures().failed, 0);

    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                                "-of default=noprint_wrappers=1:nokey=1 '" + job.output.string() + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[64];
        while (fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        pclose(pipe);
    }
    EXPECT_EQ(out, "10\n");
}

} // namespace
