// The window-test harness itself: a wx assert, a modal dialog nobody answers and an
// answer that finds no dialog must each fail the test instead of hanging or passing.

#include "support/wx_test.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/dialog.h>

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

} // namespace
