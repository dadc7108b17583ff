/*
 * Exercises a modal progress dialog whose run shows it, runs a job on another thread and returns
 * whether the user let it finish. The job reports through update, which moves the gauge and
 * message line and returns false once Cancel was pressed. A report equal to the range, or a
 * negative one, closes the dialog. Tests cover these closing rules, cancels before and during the
 * job, ranges past 32 bits, job exceptions and a watch mode where wait shows the dialog while
 * another thread reports.
 */
#include "app/ui/progress_dialog.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using app::ProgressDialog;

constexpr std::int64_t GiB = std::int64_t(1) << 30;

class ProgressDialogTest : public testing::Test {
protected:
    void SetUp() override { owner = wxtest::make_frame(wxSize(500, 400)); }
    void TearDown() override { wxtest::destroy_now(owner); }

    wxFrame* owner = nullptr;
};

TEST_F(ProgressDialogTest, ClosesOnlyOnTheFinalOrANegativeReport)
{
    // Each row lists the reports the job sends and the gauge value and message the dialog must
    // show afterwards.
    struct row_t {
        const char* name;
        std::int64_t range;
        std::vector<std::int64_t> reports;
        int gauge;
        const char* message;
    };
    // In the last row the report 5 after the final 10 still answers true but changes neither gauge
    // nor message; in the -1 row the gauge ends at 0.
    const row_t rows[] = {
        {"final report", 100, {0, 40, 100}, ProgressDialog::gauge_range, "report 100"},
        {"range 0 closes on 0", 0, {0}, ProgressDialog::gauge_range, "report 0"},
        {"-1 closes", 100, {30, -1}, 0, "report -1"},
        {"a second final report is ignored", 10, {10, 5}, ProgressDialog::gauge_range, "report 10"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ProgressDialog dialog("Test", "Starting", r.range, owner, 6);
        std::vector<bool> answers;
        // run returns only after the job has ended and the dialog has closed, so the checks below
        // see the final state.
        const bool finished = dialog.run([&] {
            for (std::int64_t v : r.reports)
                answers.push_back(dialog.update(v, wxString::Format("report %lld", static_cast<long long>(v))));
        });
        EXPECT_TRUE(finished) << "the user did not cancel";
        EXPECT_EQ(answers, std::vector<bool>(r.reports.size(), true));
        EXPECT_FALSE(dialog.is_running());
        EXPECT_EQ(dialog.gauge()->GetValue(), r.gauge);
        EXPECT_EQ(dialog.message_line()->GetLabel(), r.message);
        EXPECT_EQ(dialog.get_message(), r.message);
    }
}

TEST_F(ProgressDialogTest, CancelShowsCancelingAndRunReportsIt)
{
    ProgressDialog dialog("Test", "Working", 1000, owner, 7);
    auto* cancel = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL));
    ASSERT_NE(cancel, nullptr);
    std::atomic<int> reports{0};
    // answer_next_modal runs this while the dialog is modal; it waits for a first report so the
    // job is already looping before Cancel is clicked.
    wxtest::answer_next_modal([&](wxDialog&) {
        ASSERT_TRUE(wxtest::wait_until([&] { return reports > 0; }));
        wxtest::click(cancel, wxPoint(cancel->GetClientSize().x / 2, cancel->GetClientSize().y / 2));
        EXPECT_TRUE(wxtest::wait_until([&] { return dialog.message_line()->GetLabel() == "Canceling..."; }));
    });
    int last_position = -1;
    const bool finished = dialog.run([&] {
        std::int64_t v = 0;
        // Taking v modulo 900 keeps every report under the range of 1000, so the loop never closes
        // the dialog itself and ends only when update answers the cancel.
        while (dialog.update(v % 900, "step")) {
            ++reports;
            ++v;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(dialog.is_cancelled());
        // The position is taken before the final report so the test can show that report left the
        // gauge where it was.
        last_position = ProgressDialog::gauge_position(dialog.get_value(), 1000);
        EXPECT_FALSE(dialog.update(1000, "Cancelled")) << "the final report still answers the cancel";
    });
    EXPECT_FALSE(finished);
    EXPECT_TRUE(dialog.is_cancelled());
    EXPECT_EQ(dialog.message_line()->GetLabel(), "Canceling...") << "reports after a cancel change nothing";
    EXPECT_EQ(dialog.gauge()->GetValue(), last_position);
}

TEST_F(ProgressDialogTest, ACancelBeforeTheJobStartsReachesTheJob)
{
    // A busy main window can take the user's click before the dialog's first idle
    // event, which is when the job's thread starts.
    ProgressDialog dialog("Test", "Working", 100, owner, 7);
    // Skipping the event keeps the dialog's own initialisation; the synthesized Cancel click then
    // lands before the job's thread starts.
    dialog.Bind(wxEVT_INIT_DIALOG, [&](wxInitDialogEvent& event) {
        event.Skip();
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(dialog.FindWindow(wxID_CANCEL));
        dialog.ProcessWindowEvent(click);
    });
    int reports = 0;
    const bool finished = dialog.run([&] {
        while (reports < 50 && dialog.update(reports, "step"))
            ++reports;
        // This final report closes the dialog; the label stays "Canceling..." because reports
        // after a cancel change nothing.
        dialog.update(100, "Done");
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(reports, 0) << "the job's first report must already answer the cancel";
    EXPECT_EQ(dialog.message_line()->GetLabel(), "Canceling...");
}

TEST_F(ProgressDialogTest, RangesPastTwoGibibytesDoNotWrap)
{
    // 3 GiB is 3221225472, past the largest 32-bit signed value, 2147483647.
    ProgressDialog dialog("Download", "Receiving", 3 * GiB, owner, 7);
    EXPECT_EQ(dialog.get_range(), std::uint64_t(3 * GiB));
    std::atomic<bool> go{false};
    wxtest::answer_next_modal([&](wxDialog& shown) {
        // 2.5 GiB of 3 GiB scales to 8333, as the position table below also shows. Held in 32
        // bits, 2684354560 would turn negative, and a negative report closes the dialog, which the
        // modal check after pumping would catch.
        EXPECT_TRUE(wxtest::wait_until([&] { return dialog.gauge()->GetValue() == 8333; }));
        wxtest::pump(100);
        EXPECT_TRUE(shown.IsModal()) << "2.5 GiB of 3 closed the dialog";
        EXPECT_TRUE(dialog.is_running());
        go = true;
    });
    const bool finished = dialog.run([&] {
        dialog.update(5 * GiB / 2, "half");
        // The job waits for the modal callback's checks, so the dialog stays open while it is
        // inspected.
        while (!go)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(dialog.get_value(), 5 * GiB / 2);
        dialog.update(3 * GiB, "Done");
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(dialog.gauge()->GetValue(), ProgressDialog::gauge_range);
}

TEST_F(ProgressDialogTest, ThrowingJobClosesTheDialogAndReachesTheCaller)
{
    ProgressDialog dialog("Open Project", "Reading File", 100, owner, 6);
    bool caught = false;
    try {
        // The exception leaves run only after the dialog has stopped being modal, and the same
        // object then runs a second job.
        dialog.run([&] {
            dialog.update(20, "reading");
            throw std::runtime_error("corrupt body");
        });
    } catch (const std::runtime_error& e) {
        caught = std::string(e.what()) == "corrupt body";
    }
    EXPECT_TRUE(caught);
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_FALSE(dialog.is_running());

    // The same dialog runs the next job normally.
    EXPECT_TRUE(dialog.run([&] { dialog.update(100, "Done"); }));
    EXPECT_EQ(dialog.message_line()->GetLabel(), "Done");
}

TEST_F(ProgressDialogTest, WatchModeEndsOnAReportFromAnotherThread)
{
    ProgressDialog dialog("Render Animation", "Frames", 3, owner, 7);
    // Before reset and wait the dialog is not running, so the report is dropped yet still answers
    // true.
    EXPECT_TRUE(dialog.update(1, "before")) << "ignored while not running";
    EXPECT_EQ(dialog.get_value(), 0);
    dialog.reset();
    std::thread producer([&] {
        for (int frame = 1; frame <= 3; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            dialog.update(frame, wxString::Format("frame %d", frame));
        }
    });
    // wait shows the dialog without a job of its own and returns once the producer's report 3
    // reaches the range.
    const bool finished = dialog.wait();
    producer.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(dialog.get_value(), 3);
    EXPECT_EQ(dialog.message_line()->GetLabel(), "frame 3");
}

TEST(ProgressGauge, PositionScalesToTheGauge)
{
    struct row_t {
        std::int64_t value, range;
        int position;
    };
    // Rows trace the scaling: 50 of 100 gives 5000, values at or past the range give 10000, a
    // range of 0 counts as complete, -1 of 100 gives 0 and -1 of -1 gives 10000.
    const row_t rows[] = {{0, 100, 0},         {50, 100, 5000},      {0, 0, 10000},     {5 * GiB / 2, 3 * GiB, 8333},
                          {3 * GiB, 3 * GiB, 10000}, {150, 100, 10000}, {-1, 100, 0}, {-1, -1, 10000}};
    for (const row_t& r : rows)
        EXPECT_EQ(ProgressDialog::gauge_position(r.value, r.range), r.position) << r.value << " of " << r.range;
}

} // namespace
