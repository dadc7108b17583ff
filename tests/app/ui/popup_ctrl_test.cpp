/*
 * Checks a popup window class through a probe subclass that logs each virtual Show call. Through
 * the activation callback it hands its base, the probe also logs whether the popup was shown when
 * that callback ran. The fixture shows the probe over a frame and clears the log. Tests then send
 * synthetic activate events or real key presses and compare the log and visibility.
 */
#include "app/ui/popup_ctrl.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records each Show call together with what the activation callback saw.
class probe_popup : public app::PopupCtrl {
public:
    probe_popup(wxWindow* parent, std::vector<std::string>& trace)
        : app::PopupCtrl(parent, "Probe", [this](bool active) {
              // Sampling IsShown inside the callback is what lets the tests tell whether hiding
              // happened before or after it.
              this->trace.push_back(std::string(active ? "activated" : "deactivated") +
                                    (IsShown() ? " while shown" : " while hidden"));
          }),
          trace(trace)
    {
        SetClientSize(120, 80);
        // Popups hold fields that take the keyboard (the colour popup's channel values).
        field = new wxTextCtrl(this, wxID_ANY, "", wxPoint(10, 10), wxSize(100, -1));
    }

    // Gives the key tests a child that takes keyboard focus, so keys reach the popup through its
    // child.
    wxTextCtrl* field;

    // Overriding the virtual Show puts every hide or show in the trace, including ones the base
    // class starts on its own.
    bool Show(bool show = true) override
    {
        trace.push_back(show ? "Show(true)" : "Show(false)");
        return app::PopupCtrl::Show(show);
    }

private:
    std::vector<std::string>& trace;
};

class PopupCtrlTest : public testing::Test {
protected:
    void TearDown() override { wxtest::destroy_now(owner); }

    void SetUp() override
    {
        owner = wxtest::make_frame(wxSize(300, 200));
        popup = new probe_popup(owner, trace);
        popup->Move(owner->ClientToScreen(wxPoint(40, 40)));
        popup->Show(true);
        // Waiting for on-screen visibility and pumping events lets the show, and any activation it
        // causes, settle; clearing the trace afterwards leaves only what each test causes.
        ASSERT_TRUE(wxtest::wait_until([&] { return popup->IsShownOnScreen(); }));
        wxtest::pump(50);
        trace.clear();
    }

    void activate(bool active)
    {
        // A synthesized event sent straight to the popup tests its handler without depending on
        // the window manager moving focus.
        wxActivateEvent event(wxEVT_ACTIVATE, active, popup->GetId());
        event.SetEventObject(popup);
        popup->ProcessWindowEvent(event);
    }

    wxFrame* owner = nullptr;
    probe_popup* popup = nullptr;
    std::vector<std::string> trace;
};

TEST_F(PopupCtrlTest, IsACaptionlessFrameFloatingOnItsParent)
{
    EXPECT_EQ(popup->GetName(), "frame");
    EXPECT_EQ(popup->GetParent(), owner);
    EXPECT_EQ(popup->GetTitle(), "Probe");
    for (long flag : {long(wxFRAME_FLOAT_ON_PARENT), long(wxSTAY_ON_TOP), long(wxWANTS_CHARS), long(wxCLIP_CHILDREN)})
        EXPECT_TRUE(popup->HasFlag(flag)) << flag;
    for (long flag : {long(wxCAPTION), long(wxSYSTEM_MENU), long(wxRESIZE_BORDER), long(wxCLOSE_BOX)})
        EXPECT_FALSE(popup->HasFlag(flag)) << flag;
}

TEST_F(PopupCtrlTest, DeactivationHidesThroughShowBeforeTheCallback)
{
    activate(false);
    EXPECT_FALSE(popup->IsShown());
    // Show(false) must come first, so the callback already sees the popup hidden.
    EXPECT_EQ(trace, (std::vector<std::string>{"Show(false)", "deactivated while hidden"}));
}

TEST_F(PopupCtrlTest, ActivationOnlyTellsTheCallback)
{
    activate(true);
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(trace, (std::vector<std::string>{"activated while shown"}));
}

TEST_F(PopupCtrlTest, WithoutACallbackDeactivationStillHides)
{
    // With no callback the hide must still happen, and the trace then holds only the Show call.
    popup->on_activate = nullptr;
    activate(false);
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(trace, (std::vector<std::string>{"Show(false)"}));
}

TEST_F(PopupCtrlTest, EscapeHidesThePopup)
{
    wxtest::click(popup->field, wxPoint(20, 5));
    wxtest::press_key(WXK_ESCAPE);
    EXPECT_TRUE(wxtest::wait_until([&] { return !popup->IsShown(); }));
    // Hidden through the virtual Show, like every other road to hiding.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Show(false)"), trace.end());
}

TEST_F(PopupCtrlTest, OtherKeysLeaveItOpen)
{
    wxtest::click(popup->field, wxPoint(20, 5));
    wxtest::press_key('a');
    wxtest::press_key(WXK_RETURN);
    // Waiting for the field to hold "a" proves the keys were delivered before visibility is
    // checked.
    EXPECT_TRUE(wxtest::wait_until([&] { return popup->field->GetValue() == "a"; }));
    EXPECT_TRUE(popup->IsShown());
}

} // namespace
