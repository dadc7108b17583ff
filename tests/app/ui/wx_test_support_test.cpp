// The window-test harness itself: a wx assert, a modal dialog nobody answers, an answer that
// finds no dialog and a hang past a test's own limit must each fail the test instead of
// hanging or passing; an answer goes to the one dialog it was meant for.

#include "support/wx_test.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <thread>

namespace {

TEST(WxTestSupport, WxAssertFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("planted assert"), "planted assert");
}

int stuck_dialog_result()
{
    wxDialog dialog(nullptr, wxID_ANY, "stuck");
    wxtest::set_modal_timeout(300);
    return dialog.ShowModal();
}

TEST(WxTestSupport, UnansweredModalDialogIsEndedAndFails)
{
    static int result = 0;
    EXPECT_NONFATAL_FAILURE(result = stuck_dialog_result(), "\"stuck\" was still open");
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST(WxTestSupport, AnswerWithoutADialogFails)
{
    EXPECT_NONFATAL_FAILURE(
        {
            wxtest::answer_next_modal([](wxDialog&) {}, 100);
            wxtest::pump(400);
        },
        "no modal dialog appeared");
}

TEST(WxTestSupport, AnsweredDialogEndsWithTheAnswer)
{
    wxDialog dialog(nullptr, wxID_ANY, "answered");
    wxtest::answer_next_modal([](wxDialog& shown) { shown.EndModal(wxID_APPLY); });
    EXPECT_EQ(dialog.ShowModal(), wxID_APPLY);
}

// A dialog that ends on its own before the answerer's poll sees it (a job done at once)
// uses the answer up: it must not go to the next dialog shown.
TEST(WxTestSupport, QuickDialogUsesUpItsAnswer)
{
    bool answered = false;
    {
        wxDialog quick(nullptr, wxID_ANY, "quick");
        wxtest::answer_next_modal([&](wxDialog& shown) {
            answered = true;
            shown.EndModal(wxID_APPLY);
        });
        quick.CallAfter([&quick] { quick.EndModal(wxID_OK); });
        EXPECT_EQ(quick.ShowModal(), wxID_OK);
    }
    wxDialog next(nullptr, wxID_ANY, "next");
    wxTimer end_next;
    end_next.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { next.EndModal(wxID_CANCEL); });
    end_next.StartOnce(300);
    EXPECT_EQ(next.ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(answered);
}

// A step that hangs outside any event loop: the test's own limit stops the program and
// names what did not happen.
TEST(WxTestSupport, AHangPastTheTestsOwnLimitStopsTheProgramWithItsReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            wxtest::must_finish_within(200, "the planted step did not end");
            // Bounded, so that a limit that never strikes fails instead of hanging.
            std::this_thread::sleep_for(std::chrono::seconds(20));
        },
        testing::ExitedWithCode(3), "failed: the planted step did not end within [0-9]+ ms");
}

} // namespace
