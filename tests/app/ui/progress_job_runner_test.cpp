/*
 * Tests two factories that turn an owner frame into job runners shown behind a progress dialog.
 * The plain runner takes a title, message, range and a job given a report callable. It centres the
 * dialog on the owner, makes the final report itself and lets job exceptions reach the caller. The
 * cancellable runner gives the job the dialog's progress object and returns whether the run was
 * cancelled.
 */
#include "app/ui/progress_job_runner.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class ProgressJobRunner : public testing::Test {
protected:
    void SetUp() override { owner = wxtest::make_frame(wxSize(500, 400)); }
    void TearDown() override { wxtest::destroy_now(owner); }

    wxFrame* owner = nullptr;
};

TEST_F(ProgressJobRunner, ShowsTheJobBehindACentredDialogAndClosesItAtTheEnd)
{
    const auto run = app::make_progress_dialog_runner(owner);
    wxString title, first_message;
    wxPoint dialog_centre;
    std::atomic<bool> seen{false};
    // The modal callback records title and centre while the dialog is shown, then sets seen to
    // release the job.
    wxtest::answer_next_modal([&](wxDialog& shown) {
        title = shown.GetTitle();
        dialog_centre = shown.GetScreenRect().GetPosition() + shown.GetSize() / 2;
        seen = true;
    });
    std::vector<bool> answers;
    // No final report from the job: the runner makes it. The job holds the dialog open
    // until the test has seen it.
    run("Open Project", "Reading File", 100, [&](const app::progress_report_t& report) {
        // The ten-second deadline stops the job from blocking for ever if the modal callback never
        // runs.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!seen && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        answers.push_back(report(50, "half"));
    });
    EXPECT_EQ(title, "Open Project");
    EXPECT_EQ(answers, std::vector<bool>{true});
    const wxPoint owner_centre = owner->GetScreenRect().GetPosition() + owner->GetSize() / 2;
    // The centres need only agree within a few tens of pixels.
    EXPECT_NEAR(dialog_centre.x, owner_centre.x, 40);
    EXPECT_NEAR(dialog_centre.y, owner_centre.y, 60);
}

TEST_F(ProgressJobRunner, JobExceptionsReachTheCaller)
{
    const auto run = app::make_progress_dialog_runner(owner);
    // After the throw the runner must still work: the second run calls its job exactly once.
    EXPECT_THROW(run("Open Project", "Reading File", 100, [](const app::progress_report_t&) { throw std::logic_error("bad"); }),
                 std::logic_error);
    int runs = 0;
    run("Again", "Reading File", 100, [&](const app::progress_report_t& report) {
        ++runs;
        report(100, "Done");
    });
    EXPECT_EQ(runs, 1);
}

TEST_F(ProgressJobRunner, ACancellableJobSeesTheCancelAndTheRunnerReportsIt)
{
    const auto run = app::make_cancellable_dialog_runner(owner);
    std::atomic<int> reports{0};
    wxString title;
    wxtest::answer_next_modal([&](wxDialog& shown) {
        title = shown.GetTitle();
        auto* cancel = dynamic_cast<wxButton*>(shown.FindWindow(wxID_CANCEL));
        ASSERT_NE(cancel, nullptr) << "the dialog offers Cancel";
        // Waiting for a first report makes sure the job is in its loop before Cancel is clicked.
        ASSERT_TRUE(wxtest::wait_until([&] { return reports > 0; }));
        wxtest::click(cancel, wxPoint(cancel->GetClientSize().x / 2, cancel->GetClientSize().y / 2));
    });
    bool seen_cancel = false;
    const bool cancelled = run("Making Package", "Initializing", [&](app::job_progress_t& dialog) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Taking reports modulo 90 keeps each report below the 100 sent at the end; the deadline
        // ends the loop if no cancel arrives, which seen_cancel then exposes.
        while (dialog.update(reports % 90, "step") && std::chrono::steady_clock::now() < give_up) {
            ++reports;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        seen_cancel = dialog.is_cancelled();
        dialog.update(100, "Cancelled");
    });
    EXPECT_EQ(title, "Making Package");
    EXPECT_TRUE(seen_cancel);
    EXPECT_TRUE(cancelled);

    // A job that makes no final report still ends, and is not taken for a cancel.
    wxtest::answer_next_modal([](wxDialog&) {});
    // The empty modal callback just lets the dialog show; the job stops at 50, yet the runner
    // still returns, answering false.
    EXPECT_FALSE(run("Saving", "Initializing", [](app::job_progress_t& dialog) { dialog.update(50, "half"); }));
}

} // namespace
