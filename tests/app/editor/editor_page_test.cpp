/*
 * Checks an EditorPage's rows against a test host that stands in for the main window and keeps the
 * flags of every command it executes and records, with no renderer. Each test puts a fresh test
 * page into a host over a test document holding a camera and a sphere. It then edits a row by
 * sending Enter to a field, mouse events to a slider, or a press and a deactivation to the colour
 * popup, and checks the host's flag lists, its undo count and the document's parameters. The
 * host's decline switch makes live steps fail. A page with the base handlers declines every
 * change, and a page without a host runs no command.
 */
#include "app/editor/editor_page.h"

#include "app/core/text/resource_folders.h"
#include "app/editor/color_param.h"
#include "app/editor/float_param.h"
#include "editor_test_support.h"

#include <gtest/gtest.h>

#include <wx/gbsizer.h>

namespace {

using edtest::sp::_fov_;
using edtest::test_page_t;

class EditorPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        app::set_resource_folders({"res"});
        host = new edtest::test_host_t();
        // The page gets the document's manager, camera and sphere: its field-of-view row edits the
        // camera and its colour row edits the sphere's material.
        page = new test_page_t(host, &doc.manager, doc.camera, doc.sphere);
        // The page fills the host through a sizer, so after Layout the slider has a real client
        // size; the drag test turns values into pixels from that size.
        host->SetSizer(new wxBoxSizer(wxVERTICAL));
        host->GetSizer()->Add(page, 1, wxEXPAND);
        host->Show();
        host->Layout();
        // Lets the show and layout events run before any test sends input to the controls.
        wxtest::pump(100);
        // The camera's local parameters before any edit; after an undo they must compare equal
        // again.
        before = doc.camera->get_local_params();
    }
    // Destroying the host also destroys the page, which is its child window.
    void TearDown() override { wxtest::destroy_now(host); }

    // Sends Enter straight to the field, as a typed value is committed, so no focus or keyboard is
    // needed.
    void type_fov(const char* text)
    {
        wxTextCtrl* field = page->fov->field;
        // ChangeValue sets the text without a text event, so only the Enter below reaches the row.
        field->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        field->ProcessWindowEvent(enter);
    }

    // The test document's camera starts with a field of view of 30, which the undo checks rely on.
    edtest::test_document_t doc;
    edtest::test_host_t* host = nullptr;
    test_page_t* page = nullptr;
    scenix::map_ptr before;
};

TEST_F(EditorPageTest, TypedValueIsOneLiveExecuteAndOneRecordedStep)
{
    // One typed value is one live execute and one recorded final step, each with its own flags.
    type_fov("45");
    EXPECT_EQ(host->executed_flags, std::vector<int>{0x31});
    EXPECT_EQ(host->recorded_flags, std::vector<int>{0x1233});
    EXPECT_FLOAT_EQ(doc.fov(), 45.0f);
    // faces gets the face argument of each handler call, here the live step and the final one.
    EXPECT_EQ(page->faces, (std::vector<app::MaterialFace*>{nullptr, nullptr})) << "no face outside the material page";
    host->undo();
    EXPECT_FLOAT_EQ(doc.fov(), 30.0f);
    EXPECT_TRUE(edtest::same_map(doc.camera->get_local_params(), before));
}

TEST_F(EditorPageTest, SimulatedDragIsOneUndoStep)
{
    // The drag starts on the pixel of the current value and moves 12 pixels per step, 48 in all,
    // with a pump after each move so the slider sends its live steps.
    ZantorisWidgets::ZantoSlider* slider = page->fov->slider;
    const int y = slider->GetClientSize().y / 2;
    const int x0 = slider->value_to_pixel(slider->value);
    wxtest::mouse_move(slider, wxPoint(x0, y));
    wxtest::mouse_down(slider, wxPoint(x0, y));
    for (int step = 1; step <= 4; ++step) {
        wxtest::mouse_move(slider, wxPoint(x0 + 12 * step, y));
        wxtest::pump(150);
    }
    wxtest::mouse_up(slider, wxPoint(x0 + 48, y));
    // The release is handled through the event loop, so the test waits until the host has counted
    // the one undo step.
    ASSERT_TRUE(wxtest::wait_until([&] { return host->undo_steps == 1; }));
    wxtest::pump(150);
    // At least two live steps, every one with the same flags as the typed value's live step.
    EXPECT_GE(host->executed_flags.size(), 2u);
    for (int flags : host->executed_flags)
        EXPECT_EQ(flags, 0x31);
    EXPECT_EQ(host->recorded_flags, std::vector<int>{0x1233});
    EXPECT_EQ(host->undo_steps, 1);
    EXPECT_GT(doc.fov(), 30.0f);
    // The stored value and the row's value are the same number once the drag ends.
    EXPECT_FLOAT_EQ(doc.fov(), page->fov->GetValue());
    host->undo();
    EXPECT_TRUE(edtest::same_map(doc.camera->get_local_params(), before));
}

TEST_F(EditorPageTest, DeclinedEditChangesAndRecordsNothing)
{
    // With decline set, the host refuses the live step, so the row sends no final step.
    host->decline = true;
    type_fov("45");
    EXPECT_EQ(host->executed_flags.size(), 1u);
    EXPECT_TRUE(host->recorded_flags.empty()) << "no final step after a declined live step";
    // Nothing was executed, so the camera's local map is unchanged.
    EXPECT_EQ(doc.camera->get_local_params(), before);
    // The declined value is gone once the page refreshes, as the main window makes it.
    page->update_controls();
    // update_controls reads the camera again; its field of view of 30 is shown with two decimals.
    EXPECT_EQ(page->fov->field->GetValue(), "30.00");
}

TEST_F(EditorPageTest, ColourPopupPickIsOneUndoStepAndAnEmptyOpeningNone)
{
    app::ColorParam& row = *page->colour;
    const scenix::map_ptr material = doc.sphere->get_local_material();
    // A left press on the swatch opens the popup, and a deactivation closes it, as when it loses
    // focus.
    const auto open = [&] {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(row.swatch_panel);
        row.swatch_panel->ProcessWindowEvent(press);
        ASSERT_TRUE(row.popup->IsShown());
    };
    const auto close = [&] {
        wxActivateEvent lost(wxEVT_ACTIVATE, false, row.popup->GetId());
        lost.SetEventObject(row.popup);
        row.popup->ProcessWindowEvent(lost);
    };
    open();
    close();
    EXPECT_EQ(host->undo_steps, 0) << "opening and closing without a pick";
    EXPECT_TRUE(host->executed_flags.empty());

    open();
    app::ColorPanel* panel = row.popup->panel;
    // The hex field takes 336699 and Enter picks it, while the popup is open.
    panel->hex_field->ChangeValue("336699");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, panel->hex_field->GetId());
    enter.SetEventObject(panel->hex_field);
    panel->hex_field->ProcessWindowEvent(enter);
    close();
    EXPECT_EQ(host->executed_flags, std::vector<int>{0x21});
    EXPECT_EQ(host->recorded_flags, std::vector<int>{0x1223});
    const auto front = boost::any_cast<plexo::any_map>(doc.sphere->get_material()->get().at(edtest::sp::_front_));
    // Each hex byte divided by 255, so 0x33 gives 0.2, 0x66 gives 0.4 and 0x99 gives 0.6.
    EXPECT_EQ(boost::any_cast<app::colour3>(front.at(edtest::sp::_basecolor_)),
              app::colour3(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f));
    host->undo();
    EXPECT_EQ(doc.sphere->get_local_material(), material);
}

// A page that keeps the base handlers: every change is declined.
class plain_page_t : public app::EditorPage {
public:
    using EditorPage::EditorPage;
    // Records each call's face, name and final flag, then leaves the answer to the base handler,
    // which the test expects to decline.
    bool FloatParamChanged(app::MaterialFace* face, const plexo::ustring& name, float value, bool final) override
    {
        calls.push_back({face, name, final});
        return EditorPage::FloatParamChanged(face, name, value, final);
    }
    struct call_t {
        app::MaterialFace* face;
        plexo::ustring name;
        bool final;
    };
    std::vector<call_t> calls;
};

TEST_F(EditorPageTest, BaseHandlersDeclineAndARowMadeAgainReplacesTheFirst)
{
    // This page has no test camera or sphere, and its rows are added by hand into a grid.
    auto* plain = new plain_page_t(host, &doc.manager);
    auto* grid = new wxGridBagSizer();
    plain->SetSizer(grid);
    app::param_rows_t rows;
    std::weak_ptr<app::FloatParam> first =
        plain->add_float_param(nullptr, rows, plain, grid, 0, _fov_, "Field of View", false, 1, 170, 1, 170);
    wxTextCtrl* first_field = first.lock()->field;
    // The same name again, in grid row 1: the new row takes the name's slot in rows.
    auto second = plain->add_float_param(nullptr, rows, plain, grid, 1, _fov_, "Field of View", false, 1, 170, 1, 170);
    // rows held the first row's only owner, so replacing it releases that row.
    EXPECT_TRUE(first.expired()) << "the first row is released";
    EXPECT_EQ(rows.size(), 1u);
    // The released row's field stays in the grid as a window.
    EXPECT_TRUE(first_field->IsShown()) << "its controls stay";

    // The old row's field reaches nobody; the new row asks the page, which declines.
    first_field->ChangeValue("45");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, first_field->GetId());
    enter.SetEventObject(first_field);
    first_field->ProcessWindowEvent(enter);
    EXPECT_TRUE(plain->calls.empty());
    second->field->ChangeValue("45");
    wxCommandEvent enter2(wxEVT_TEXT_ENTER, second->field->GetId());
    enter2.SetEventObject(second->field);
    second->field->ProcessWindowEvent(enter2);
    // Only the new row reaches the page; it sends one live step, and since the page declines it
    // there is no final step.
    ASSERT_EQ(plain->calls.size(), 1u) << "a declined typed value gets no final step";
    EXPECT_FALSE(plain->calls[0].final);
    EXPECT_EQ(plain->calls[0].face, nullptr);
    EXPECT_EQ(plain->calls[0].name, _fov_);
    // The base handler runs no command on the host.
    EXPECT_TRUE(host->executed_flags.empty());
}

TEST(EditorPageWithoutHost, CommandsAreNotRun)
{
    // A plain frame, not a test host, so the page has no host to run commands.
    wxFrame* frame = wxtest::make_frame();
    edtest::test_document_t doc;
    app::EditorPage& page = *new app::EditorPage(frame, &doc.manager); // the frame deletes it
    auto command = scenix::create_node_params_command(doc.graph, scenix::node_params_command_node, doc.camera,
                                                      doc.camera->get_local_params(),
                                                      doc.graph->make_params({{_fov_, 50.0f}}));
    // Without a host, executing fails and recording has no effect, so the field of view stays 30;
    // the scene is still reachable through the manager.
    EXPECT_FALSE(page.execute_command(command));
    EXPECT_FALSE(page.execute_and_record_command(command));
    page.record_command(command);
    EXPECT_FLOAT_EQ(doc.fov(), 30.0f);
    EXPECT_EQ(page.get_scene(), doc.graph);
    EXPECT_EQ(page.get_main_frame(), nullptr);
    wxtest::destroy_now(frame);
}

} // namespace
