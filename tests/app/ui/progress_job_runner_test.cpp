#include "app/ui/progress_job_runner.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/gauge.h>
#include <wx/stattext.h>

#include <stdexcept>
#include <string>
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
    wxtest::answer_next_modal([&](wxDialog& shown) {
        title = shown.GetTitle();
        dialog_centre = shown.GetScreenRect().GetPosition() + shown.GetSize() / 2;
    });
    std::vector<bool> answers;
    // No final report from the job: the runner makes it.
    run("Open Project", "Reading File", 100, [&](const app::progress_report_t& report) {
        answers.push_back(report(50, "half"));
    });
    EXPECT_EQ(title, "Open Project");
    EXPECT_EQ(answers, std::vector<bool>{true});
    const wxPoint owner_centre = owner->GetScreenRect().GetPosition() + owner->GetSize() / 2;
    EXPECT_NEAR(dialog_centre.x, owner_centre.x, 40);
    EXPECT_NEAR(dialog_centre.y, owner_centre.y, 60);
}

TEST_F(ProgressJobRunner, JobExceptionsReachTheCaller)
{
    const auto run = app::make_progress_dialog_runner(owner);
    EXPECT_THROW(run("Open Project", "Reading File", 100, [](const app::progress_report_t&) { throw std::logic_error("bad"); }),
                 std::logic_error);
    int runs = 0;
    run("Again", "Reading File", 100, [&](const app::progress_report_t& report) {
        ++runs;
        report(100, "Done");
    });
    EXPECT_EQ(runs, 1);
}

} // namespace
