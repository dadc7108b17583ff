/*
 * Builds the assistant pane with app::build_assistant_pane under a button that takes all spare
 * height in a 640 x 480 frame, then shows the frame, waits until it is on screen, lays it out and
 * pumps events before any check. The tests cover four things: how the helper_expanded setting
 * decides whether the pane starts expanded, the label and shape of its controls, that collapsing
 * and expanding leave the frame size alone, and that Tab never lands in the question field while a
 * click does. The frame that build creates is destroyed in TearDown.
 */
#include "app/main_frame/assistant_pane.h"

#include "app/core/document/app_keys.h"
#include "app/ui/collapsible_pane.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

#include <string>

namespace {

using app::settings_key::helper_expanded;

class AssistantPaneTest : public testing::Test {
protected:
    void TearDown() override { wxtest::destroy_now(frame); }

    // The pane under a stretching panel, as in the main window.
    void build(const plexo::any_map& settings, long frame_style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "assistant", wxPoint(40, 40), wxSize(640, 480), frame_style);
        auto* column = new wxBoxSizer(wxVERTICAL);
        above = new wxButton(frame, wxID_ANY, "above");
        // The button has proportion 1 and the pane has 0. Spare height therefore goes to the
        // button, and collapsing the pane changes the pane's height rather than the frame's.
        column->Add(above, 1, wxEXPAND);
        pane = app::build_assistant_pane(frame, frame->GetCharHeight(), settings);
        column->Add(pane.pane, 0, wxEXPAND);
        frame->SetSizer(column);
        frame->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->IsShownOnScreen(); }));
        frame->Layout();
        wxtest::pump(100);
    }

    wxFrame* frame = nullptr;
    wxButton* above = nullptr;
    app::assistant_pane_t pane;
};

TEST_F(AssistantPaneTest, SettingDecidesWhetherItStartsExpanded)
{
    struct tcase {
        const char* what;
        plexo::any_map settings;
        bool expanded;
    };
    // Only a bool false collapses the pane. A missing key, the int 0 and the text "false" all
    // start expanded.
    for (const tcase& c : {tcase{"absent", {}, true}, tcase{"true", {{helper_expanded, true}}, true},
                           tcase{"false", {{helper_expanded, false}}, false},
                           tcase{"an int", {{helper_expanded, 0}}, true},
                           tcase{"a text", {{helper_expanded, std::string("false")}}, true}}) {
        EXPECT_EQ(app::helper_expanded(c.settings), c.expanded) << c.what;
        build(c.settings);
        EXPECT_EQ(pane.pane->IsExpanded(), c.expanded) << c.what;
        EXPECT_EQ(pane.helper_view->IsShownOnScreen(), c.expanded) << c.what;
        // frame is reset to null so that TearDown is not handed a frame that was already
        // destroyed.
        wxtest::destroy_now(frame);
        frame = nullptr;
    }
}

TEST_F(AssistantPaneTest, ContentsAreTheConversationTheFieldAndSend)
{
    build({});
    EXPECT_EQ(pane.pane->GetLabel(), "Lumivex Assistant");
    EXPECT_EQ(pane.helper_button->GetLabel(), "Send");
    EXPECT_TRUE(pane.helper_input->GetValue().empty());
    EXPECT_TRUE(pane.helper_input->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_FALSE(pane.helper_input->IsMultiLine());
    // The conversation view is at least ten text lines tall.
    EXPECT_GE(pane.helper_view->GetSize().y, 10 * frame->GetCharHeight());
    // The field takes the row's spare width.
    EXPECT_GT(pane.helper_input->GetSize().x, pane.helper_button->GetSize().x);
}

TEST_F(AssistantPaneTest, TogglingKeepsTheFrameSize)
{
    build({});
    const wxSize before = frame->GetSize();
    const int pane_height = pane.pane->GetSize().y;
    pane.pane->Collapse(true);
    frame->Layout();
    wxtest::pump(100);
    EXPECT_EQ(frame->GetSize(), before);
    EXPECT_LT(pane.pane->GetSize().y, pane_height);
    pane.pane->Collapse(false);
    frame->Layout();
    wxtest::pump(100);
    EXPECT_EQ(frame->GetSize(), before);
    // When expanded again, the pane must return to exactly its first height.
    EXPECT_EQ(pane.pane->GetSize().y, pane_height);
}

TEST_F(AssistantPaneTest, TabNeverFocusesTheQuestionField)
{
    build({});
    // Clicking the button puts focus on a known control before Tab is pressed.
    wxtest::click(above, wxPoint(10, 10));
    ASSERT_TRUE(wxtest::wait_until([&] { return wxWindow::FindFocus() == above; }, 1000));
    // Tab walks the other controls (so the keys do arrive) but never stops in the field.
    bool reached_send = false;
    for (int i = 0; i < 8; ++i) {
        wxtest::press_key(WXK_TAB);
        reached_send = reached_send || wxWindow::FindFocus() == pane.helper_button;
        EXPECT_NE(wxWindow::FindFocus(), pane.helper_input) << "after " << i + 1 << " Tab presses";
    }
    EXPECT_TRUE(reached_send);
    for (int i = 0; i < 8; ++i) {
        // Navigation done through NavigateIn must skip the field just as the Tab key does.
        frame->NavigateIn(wxNavigationKeyEvent::IsForward);
        EXPECT_NE(wxWindow::FindFocus(), pane.helper_input);
    }
    // A click still enters it.
    wxtest::click(pane.helper_input, wxPoint(20, pane.helper_input->GetClientSize().y / 2));
    EXPECT_TRUE(wxtest::wait_until([&] { return wxWindow::FindFocus() == pane.helper_input; }, 1000));
}

} // namespace
