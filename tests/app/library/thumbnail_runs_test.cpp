// Thumbnail runs one at a time, the renderer paused only by the run that found it running,
// and the thumbnail job's per-item failures and final report.

#include "app/library/thumbnail_runs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace bfs = boost::filesystem;

// Each item is paired with a target path of the item's name plus .jpg.
app::thumbnail_job_list_t list_of(std::initializer_list<const char*> items)
{
    app::thumbnail_job_list_t jobs;
    for (const char* item : items)
        jobs.emplace_back(item, std::string(item) + ".jpg");
    return jobs;
}

// Records what the hooks saw. overlapping is set when run is entered while in_run is still true,
// which means two runs were active at once.
struct renderer_log_t {
    bool paused = false;
    int pauses = 0, resumes = 0, refreshes = 0;
    std::vector<app::thumbnail_job_list_t> runs;
    bool overlapping = false;
    bool in_run = false;
};

// Hooks in the order: is paused, pause, resume, run, refresh. inside_run is called only during the
// first run, and it stands in for the modal loop calling take again.
app::thumbnail_runs_t::hooks_t hooks_for(renderer_log_t& r, std::function<void()> inside_run = {})
{
    return {[&r] { return r.paused; },
            [&r] {
                ++r.pauses;
                r.paused = true;
            },
            [&r] {
                ++r.resumes;
                r.paused = false;
            },
            [&r, inside_run](const app::thumbnail_job_list_t& jobs) {
                r.overlapping |= r.in_run;
                r.in_run = true;
                r.runs.push_back(jobs);
                if (inside_run && r.runs.size() == 1)
                    inside_run();
                r.in_run = false;
            },
            [&r] { ++r.refreshes; }};
}

TEST(ThumbnailRuns, NothingStaleTouchesNoRendererAndStillRefreshes)
{
    renderer_log_t r;
    app::thumbnail_runs_t runs(hooks_for(r));
    // An empty list still triggers one refresh, but it neither pauses nor resumes the renderer and
    // starts no run.
    runs.take({});
    EXPECT_EQ(r.pauses + r.resumes, 0);
    EXPECT_TRUE(r.runs.empty());
    EXPECT_EQ(r.refreshes, 1);
}

TEST(ThumbnailRuns, PausedStaysPausedRunningRunsAgain)
{
    // A renderer that was running is paused and then resumed once. A renderer that was already
    // paused stays paused and is never resumed.
    for (const bool paused_before : {false, true}) {
        renderer_log_t r;
        r.paused = paused_before;
        app::thumbnail_runs_t runs(hooks_for(r));
        runs.take(list_of({"a.hdr"}));
        EXPECT_EQ(r.paused, paused_before);
        EXPECT_EQ(r.resumes, paused_before ? 0 : 1);
        EXPECT_EQ(r.refreshes, 1);
    }
}

TEST(ThumbnailRuns, AListArrivingDuringARunWaitsForItAndOnlyTheFirstRunResumes)
{
    renderer_log_t r;
    app::thumbnail_runs_t* self = nullptr;
    app::thumbnail_runs_t runs(hooks_for(r, [&] {
        // The modal loop of the first run takes two more lists, which name its items again.
        self->take(list_of({"b.hdr", "c.hdr"}));
        self->take(list_of({"c.hdr", "d.hdr"}));
    }));
    self = &runs;
    runs.take(list_of({"a.hdr", "b.hdr"}));

    EXPECT_FALSE(r.overlapping) << "two runs wrote thumbnails at the same time";
    ASSERT_EQ(r.runs.size(), 2u);
    EXPECT_EQ(r.runs[1], list_of({"b.hdr", "c.hdr", "d.hdr"}));
    EXPECT_EQ(r.pauses, 1);
    EXPECT_EQ(r.resumes, 1);
    EXPECT_FALSE(r.paused);
    EXPECT_FALSE(runs.running());
}

TEST(ThumbnailRuns, AFailingRunStillResumesTheRenderer)
{
    renderer_log_t r;
    auto hooks = hooks_for(r);
    // The exception must pass out of take, and the renderer must still be resumed with running()
    // false.
    hooks.run = [](const app::thumbnail_job_list_t&) { throw std::runtime_error("dialog failed"); };
    app::thumbnail_runs_t runs(hooks);
    EXPECT_THROW(runs.take(list_of({"a.hdr"})), std::runtime_error);
    EXPECT_FALSE(r.paused);
    EXPECT_FALSE(runs.running());
}

class recording_dialog_t final : public app::job_progress_t {
public:
    // If this is n, the nth report sets cancelled. From then on every update returns false. With
    // the default of -1, no report cancels.
    int cancel_at_report = -1;
    std::vector<std::pair<std::int64_t, std::string>> reports;
    bool cancelled = false;

    bool update(std::int64_t value, const std::string& message) override
    {
        reports.emplace_back(value, message);
        if (cancelled)
            return false;
        if (int(reports.size()) == cancel_at_report)
            cancelled = true;
        return !cancelled;
    }
    bool is_cancelled() const override { return cancelled; }
};

TEST(ThumbnailJob, AFailingItemIsLoggedAndTheRestAreMade)
{
    recording_dialog_t dialog;
    std::vector<std::string> made, log;
    app::make_thumbnail_list(
        list_of({"/lib/a.lxm", "/lib/broken.lxm", "/lib/c.hdr"}), dialog,
        [&](const bfs::path& item, const bfs::path&, std::function<bool(float)> progress) {
            if (item.filename() == "broken.lxm")
                throw std::runtime_error("invalid material format");
            progress(0.5f);
            made.push_back(item.filename().string());
        },
        [&](const std::string& line) { log.push_back(line); });

    EXPECT_EQ(made, (std::vector<std::string>{"a.lxm", "c.hdr"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("/lib/broken.lxm"), std::string::npos);
    EXPECT_NE(log[0].find("invalid material format"), std::string::npos);
    const std::vector<std::pair<std::int64_t, std::string>> expected{
        {0, "a.lxm"}, {16, "a.lxm"}, {33, "broken.lxm"}, {66, "c.hdr"}, {83, "c.hdr"}, {100, "Done"}};
    EXPECT_EQ(dialog.reports, expected);
}

TEST(ThumbnailJob, AnItemsProgressStaysWithinItsShare)
{
    recording_dialog_t dialog;
    app::make_thumbnail_list(
        list_of({"a.lxm", "b.lxm"}), dialog,
        [](const bfs::path&, const bfs::path&, std::function<bool(float)> progress) { progress(1.0625f); }, {});
    // A preview whose samples pass the target must not report the next item's share.
    const std::vector<std::pair<std::int64_t, std::string>> expected{
        {0, "a.lxm"}, {50, "a.lxm"}, {50, "b.lxm"}, {100, "b.lxm"}, {100, "Done"}};
    EXPECT_EQ(dialog.reports, expected);
}

TEST(ThumbnailJob, ACancelStopsAfterTheItemUnderWayAndEndsCancelled)
{
    recording_dialog_t dialog;
    dialog.cancel_at_report = 2; // the progress report inside the first item
    std::vector<std::string> made;
    app::make_thumbnail_list(
        list_of({"a.lxm", "b.lxm"}), dialog,
        [&](const bfs::path& item, const bfs::path&, std::function<bool(float)> progress) {
            if (progress(0.5f))
                made.push_back(item.string());
        },
        {});
    EXPECT_TRUE(made.empty());
    // The second report, a at 25, cancels. progress returns false, so a is never added to made.
    // b's start position of 50 is still reported, but no progress from inside b follows before
    // Cancelled.
    const std::vector<std::pair<std::int64_t, std::string>> expected{{0, "a.lxm"}, {25, "a.lxm"}, {50, "b.lxm"}, {100, "Cancelled"}};
    EXPECT_EQ(dialog.reports, expected);
}

} // namespace
