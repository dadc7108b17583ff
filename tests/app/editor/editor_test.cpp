/*
 * Tests the Editor window over a test host or a plain frame, using the small test document: its
 * six icon-only tabs, the block on tab switches while pages refresh, close requests passed to the
 * parent, and the locked-camera question. SetUp builds a host whose close handler logs whether
 * each close request could be vetoed and then vetoes it. It then opens the Editor beside the host
 * and pumps events so both are on screen before a test starts. The camera test swaps in its own
 * message-box handler to answer No and then Yes, and restores the previous handler at the end.
 */
#include "app/editor/editor.h"

#include "app/core/jobs/message_box.h"
#include "app/editor/editor_page.h"
#include "editor_test_support.h"
#include "../main_frame/main_frame_test_support.h"

#include <gtest/gtest.h>

namespace {

class EditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        host = new edtest::test_host_t();
        // Logs CanVeto for each request and then vetoes it, so the host stays open and a test can
        // count the requests and see their kind.
        host->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            close_requests.push_back(event.CanVeto());
            event.Veto(); // the user answers Cancel to the save question
        });
        host->Show();
        editor = new app::Editor(host, &doc.manager, "Editor", wxPoint(600, 40), wxSize(320, 400),
                                 wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE);
        editor->Show();
        // Lets both windows appear and lay out before a test reads tab or shown state.
        wxtest::pump(100);
    }
    void TearDown() override { wxtest::destroy_now(host); }

    edtest::test_document_t doc;
    edtest::test_host_t* host = nullptr;
    app::Editor* editor = nullptr;
    std::vector<bool> close_requests;
};

TEST_F(EditorTest, TabsAreIconsWithTooltips)
{
    // Expected tooltips in tab order; the first, Material, is also the tab selected at start.
    const char* const tooltips[] = {"Material", "Environment", "Background", "Camera", "Scene", "Renderer"};
    wxAuiNotebook* notebook = editor->notebook;
    ASSERT_EQ(notebook->GetPageCount(), 6u);
    ASSERT_EQ(editor->pages.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notebook->GetPageText(i), "");
        EXPECT_EQ(notebook->GetPageToolTip(i), tooltips[i]);
        EXPECT_EQ(notebook->GetPage(i), editor->pages[i]);
        // Each tab bitmap is checked at 16 pixels against the tab's own icon, tinted with the
        // host's icon colour.
        EXPECT_TRUE(mwtest::shows_icon(notebook->GetPageBitmap(i), app::Editor::tabs()[i].icon,
                                       host->style.icon_colour, 16));
    }
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_EQ(editor->GetName(), "frame");
}

// A page whose refresh tries to switch tabs, as a click on a tab during the refresh would.
class switching_page_t : public app::EditorPage {
public:
    switching_page_t(wxWindow* parent, app::Editor* editor) : EditorPage(parent, editor->app), editor(editor) {}
    void update_page() override
    {
        // Tries to select tab 2 and reads back what the notebook reports; during an Editor refresh
        // this must still be 0.
        editor->notebook->SetSelection(2);
        selection_during_update = editor->notebook->GetSelection();
    }
    app::Editor* editor;
    int selection_during_update = -1;
};

TEST_F(EditorTest, TabsDoNotChangeWhilePagesRefresh)
{
    // Parented to the Editor, hidden and appended to pages, so update_controls reaches it along
    // with the real pages.
    auto* page = new switching_page_t(editor, editor);
    page->Hide();
    editor->pages.push_back(page);
    editor->update_controls();
    EXPECT_EQ(page->selection_during_update, 0) << "vetoed during the refresh";
    editor->notebook->SetSelection(2);
    EXPECT_EQ(editor->notebook->GetSelection(), 2) << "allowed afterwards";
}

TEST_F(EditorTest, CloseButtonAsksTheMainWindow)
{
    // Close turns into a request to the host, which vetoes it; after pumping there must be exactly
    // one vetoable request and both windows still shown.
    editor->Close();
    ASSERT_TRUE(wxtest::wait_until([&] { return !close_requests.empty(); }));
    wxtest::pump(50);
    EXPECT_EQ(close_requests, std::vector<bool>{true}) << "one vetoable request";
    EXPECT_TRUE(editor->IsShown());
    EXPECT_TRUE(host->IsShown());
}

TEST(EditorWithoutMainWindow, CloseRequestIsDropped)
{
    wxFrame* parent = wxtest::make_frame();
    // With no manager there is no main window to ask, so Close is dropped and the camera edit is
    // still allowed.
    auto* editor = new app::Editor(parent, nullptr, "Editor", wxPoint(600, 40), wxSize(320, 400), wxDEFAULT_FRAME_STYLE);
    editor->Show();
    editor->Close();
    wxtest::pump(100);
    EXPECT_TRUE(editor->IsShown());
    EXPECT_TRUE(parent->IsShown());
    EXPECT_TRUE(editor->try_modify_camera(parent));
    wxtest::destroy_now(parent);
}

TEST_F(EditorTest, LockedCameraAsksToUnlockAndRefusesEitherWay)
{
    std::vector<std::string> questions;
    int answer = wxNO;
    // Logs each question as caption plus message and returns the current value of answer, so the
    // test can switch from No to Yes.
    const auto previous = app::set_message_box_handler([&](const wxString& message, const wxString& caption, long) {
        questions.push_back((caption + ": " + message).utf8_string());
        return answer;
    });
    EXPECT_TRUE(editor->try_modify_camera(host));
    EXPECT_TRUE(questions.empty()) << "a free camera asks nothing";
    // Locking the camera node's local params makes is_current_sensor_locked true; from then on
    // each edit attempt asks.
    doc.camera->set_local_params(doc.graph->make_params({{edtest::sp::_locked_, true}}));
    EXPECT_FALSE(editor->try_modify_camera(host));
    // Reordered tabs change nothing.
    editor->notebook->SetSelection(3);
    EXPECT_FALSE(editor->try_modify_camera(host));
    // Two No answers give two questions, and nothing is recorded.
    EXPECT_EQ(questions, std::vector<std::string>(2, "Warning: The camera is locked. Unlock?"));
    EXPECT_EQ(host->undo_steps, 0) << "No keeps the lock";
    EXPECT_TRUE(doc.manager.is_current_sensor_locked());

    answer = wxYES;
    // Yes records the unlock as one step with flags 0x1200, but the edit that asked is still
    // refused; the next attempt passes without a question.
    EXPECT_FALSE(editor->try_modify_camera(host)) << "the edit that asked is still dropped";
    EXPECT_FALSE(doc.manager.is_current_sensor_locked());
    EXPECT_EQ(host->recorded_flags, std::vector<int>{0x1200}) << "one undo step";
    EXPECT_TRUE(editor->try_modify_camera(host));
    // Undoing that recorded step through the host's own command manager brings the lock back.
    host->undo();
    EXPECT_TRUE(doc.manager.is_current_sensor_locked());
    app::set_message_box_handler(previous);
}

} // namespace
