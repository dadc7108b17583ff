/*
 * Shows a tip window over a freshly shown frame and checks that one click calls the click callback
 * and then the close callback, once each, and that the window then sets the owner's pointer to
 * null.
 */
#include "app/main_frame/tip_window.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace {

// A click anywhere reports the click, then the close, once each, and clears the owner's pointer.
TEST(TipWindow, ClickAnywhereReportsClickThenCloseAndClearsThePointer)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(50, 50), wxSize(400, 300));
    frame->Show();
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->IsShownOnScreen(); }));
    std::vector<std::string> calls;
    app::TipWindow* tip = nullptr;
    // The last argument is the address of tip itself, which the window clears when it closes; the
    // test waits for exactly that.
    tip = new app::TipWindow(frame, "Pick the point in the scene that should be in focus",
                             [&] { calls.push_back("click"); }, [&] { calls.push_back("close"); }, 150, &tip);
    ASSERT_TRUE(wxtest::wait_until([&] { return tip && tip->IsShown(); }));
    // The click goes to the owner frame, not to the tip window.
    wxtest::click(frame, wxPoint(300, 250));
    EXPECT_TRUE(wxtest::wait_until([&] { return tip == nullptr; }, 3000));
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "close"}));
    // Lets events still queued after the close run before the owner frame is destroyed.
    wxtest::pump(200);
    wxtest::destroy_now(frame);
}

} // namespace
