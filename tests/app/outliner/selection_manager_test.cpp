// The selection manager on the real main window: its rows, its buttons and double click
// as undoable steps of the main window, the warnings, and choosing rows as a selection.

#include "app/outliner/selection_manager.h"

#include "app/core/commands/command_hub.h"
#include "app/core/document/app_keys.h"
#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/core/application/recent_files.h"
#include "app/core/scene_graph_test_support.h"
#include "app/core/outliner/selection_groups.h"
#include "app/main_frame/main_frame.h"
#include "app/ui/text_entry.h"
#include "app/main_frame/main_frame_test_support.h"

#include "scenix/factory.h"
#include "scenix/node.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace {

using namespace graph_test;
using set_t = scenix::path_node_set_t;
namespace dk = app::document_key;

// Each test gets a fresh scene graph, a real MainFrame and a SelectionManager shown on screen. The
// fixture records the flags of every command the frame executes into steps, and replaces the
// message box and text entry handlers so warnings and prompts never block.
class SelectionManagerWindow : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        // A > Box1, B > Box2, and the layers "Walls" {Root/a} and "Roof" {Root/b} held under
        // Model/Root, whose first two names are the layers' base.
        a = add_asset(graph, path({"A"}));
        box1 = add_box(graph, path({"A", "Box1"}));
        b = add_asset(graph, path({"B"}));
        box2 = add_box(graph, path({"B", "Box2"}));
        add_asset(graph, path({"Model"}));
        // Root is a transform path node under Model. Wall and roof hang below it, so Model/Root is
        // the base that the layers' relative paths a and b resolve against.
        add(graph, scenix::create_transform_path_node(graph, path({"Model"}), {{sp::_name_, std::string("Root")}}, {}, 1, 0, 0));
        wall = add_box(graph, path({"Model", "Root", "a"}));
        roof = add_box(graph, path({"Model", "Root", "b"}));
        // Layer paths are stored relative. The merge test shows Walls contributing the absolute
        // path Model/Root/a.
        const app::path_group_list_t layers{app::make_path_group("Walls", {path({"a"})}), app::make_path_group("Roof", {path({"b"})})};
        add(graph, graph->make_path_node(path({"Model", "Root", "Layers"}),
                                         scenix::create_transform_node(graph->make_params({{sp::_layers_, layers}}), true, false, false)));

        manager.history = std::make_shared<app::recent_files_t>();
        manager.scene_graph = graph;
        frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(800, 600), 0, wxDEFAULT_FRAME_STYLE);
        manager.main_frame = frame;
        // Runs after each executed command, so steps holds one entry per undoable step in
        // execution order. An empty steps means no command ran at all.
        frame->command_manager->add_after_execute(
            [this](const plexo::iptr<command::i_command_t>& c, const plexo::iptr<plexo::i_context_t>&) {
                steps.push_back(app::command_flags_of(c));
            });
        window = new app::SelectionManager(frame, &manager, "Selection Manager", wxPoint(840, 40), wxSize(300, 500),
                                           wxDEFAULT_FRAME_STYLE);
        manager.selection_manager = window;
        frame->show_selection_manager();
        // The ASSERT ends SetUp, and with it the test, if the window never appears. press() clicks
        // at on-screen client coordinates, so the window must be shown first.
        ASSERT_TRUE(wxtest::wait_until([&] { return window->IsShownOnScreen(); }));
        // Returning wxOK lets every warning pass at once. Each message is kept as "caption:
        // message" for exact comparison, and the previous handler is saved for TearDown.
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.push_back((caption + ": " + message).utf8_string());
            return wxOK;
        });
        // The prompt is answered with whatever answer holds. An empty optional stands for Cancel.
        previous_text = app::set_text_entry_handler([this](const app::text_request_t& request) -> std::optional<wxString> {
            asked.push_back(request);
            return answer;
        });
    }
    void TearDown() override
    {
        // The handlers are restored before the frame goes away. The manager's pointer to the
        // window is cleared because the window is a child of the frame and is destroyed with it.
        app::set_message_box_handler(previous_box);
        app::set_text_entry_handler(previous_text);
        manager.selection_manager = nullptr;
        wxtest::destroy_now(frame);
    }

    // Gives the rows in list order. The expectations show them sorted by text, with layer rows
    // marked "(L)".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < window->list->GetCount(); ++i)
            out.push_back(window->list->GetString(i).utf8_string());
        return out;
    }
    // Gives the selected rows in index order, so duplicate names appear once per selected row.
    std::vector<std::string> selected_rows() const
    {
        wxArrayInt chosen;
        window->list->GetSelections(chosen);
        std::vector<std::string> out;
        for (int i : chosen)
            out.push_back(window->list->GetString(unsigned(i)).utf8_string());
        return out;
    }
    // Case-sensitive lookup that returns wxNOT_FOUND when no row has this exact text. With
    // duplicate texts it finds only one of them.
    int row(const std::string& text) const { return window->list->FindString(wxString::FromUTF8(text), true); }
    // Selects exactly these rows as the user would and tells the window.
    void choose(std::initializer_list<const char*> texts)
    {
        // On this multi-select list SetSelection adds to the selection, so the list is cleared
        // first to make the chosen set exact.
        window->list->DeselectAll();
        for (const char* text : texts) {
            // A missing row ends only this helper, not the calling test, and it is still reported
            // as a failure.
            ASSERT_NE(row(text), wxNOT_FOUND) << text;
            window->list->SetSelection(row(text));
        }
        // Selecting from code does not raise wxEVT_LISTBOX, so the event the user's click would
        // send is dispatched by hand.
        wxCommandEvent event(wxEVT_LISTBOX, window->list->GetId());
        event.SetEventObject(window->list);
        window->list->ProcessWindowEvent(event);
    }
    void double_click(const char* text)
    {
        // A double click acts on a single selected row.
        window->list->DeselectAll();
        window->list->SetSelection(row(text));
        wxCommandEvent event(wxEVT_LISTBOX_DCLICK, window->list->GetId());
        event.SetEventObject(window->list);
        window->list->ProcessWindowEvent(event);
    }
    void press(wxButton* button)
    {
        wxtest::click(button, wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
        // Without pumping, the queued refresh has not yet run and the rows and selection would
        // still show the old state.
        wxtest::pump(50); // the queued refresh
    }
    void undo()
    {
        // Undo goes through the frame's menu handler, the same path the Undo menu item takes.
        wxCommandEvent event(wxEVT_MENU, wxID_UNDO);
        frame->ProcessWindowEvent(event);
        wxtest::pump(50);
    }
    app::path_group_list_t saved() const { return app::saved_selections(manager.document_settings); }
    void save_selections(const app::path_group_list_t& groups)
    {
        // Writes the settings directly, bypassing any command, so nothing is added to steps.
        // update_controls then rebuilds the rows from the new settings.
        manager.document_settings[dk::selections] = groups;
        window->update_controls();
    }

    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::SelectionManager* window = nullptr;
    scenix::path_node_ptr a, box1, b, box2, wall, roof;
    std::vector<int> steps;
    std::vector<std::string> boxes;
    std::vector<app::text_request_t> asked;
    std::optional<wxString> answer;
    app::message_box_handler_t previous_box;
    app::text_entry_handler_t previous_text;
};

TEST_F(SelectionManagerWindow, SavingTwiceGivesTwoRowsInTwoStepsAndAnEmptySelectionIsRefused)
{
    // Before anything is saved, only the two layer rows exist.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Roof (L)", "Walls (L)"}));
    press(window->save_button);
    EXPECT_EQ(boxes, std::vector<std::string>{"Warning: Cannot save an empty selection. Please select something first."});
    EXPECT_TRUE(steps.empty());

    // Both saves hold the same paths, yet each adds its own row and its own step.
    manager.set_selection({box1, b});
    press(window->save_button);
    press(window->save_button);
    EXPECT_EQ(steps, (std::vector<int>{0x1200, 0x1200}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Roof (L)", "Saved selection", "Saved selection", "Walls (L)"}));
    ASSERT_EQ(saved().size(), 2u);
    for (const auto& group : saved()) {
        EXPECT_EQ(app::group_name(group), "Saved selection");
        const auto paths = app::group_paths(group);
        EXPECT_EQ(app::path_set_t(paths.begin(), paths.end()), (app::path_set_t{path({"A", "Box1"}), path({"B"})}));
    }
    // Both rows are selected because every path in each group is in the current selection.
    EXPECT_EQ(selected_rows(), (std::vector<std::string>{"Saved selection", "Saved selection"}))
        << "rows the selection covers are shown selected";

    // One undo takes back only the second save.
    undo();
    EXPECT_EQ(saved().size(), 1u);
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(SelectionManagerWindow, ChoosingRowsSelectsTheUnionAndShowsEveryCoveredRow)
{
    save_selections({app::make_path_group("Both", {path({"Model", "Root", "a"}), path({"A", "Box1"})}),
                     app::make_path_group("Ones", {path({"A", "Box1"}), path({"Gone"})})});
    choose({"Walls (L)"});
    EXPECT_EQ(manager.selection, set_t{wall});
    // Choosing a row records a step whose flags differ from those of saving.
    EXPECT_EQ(steps, std::vector<int>{0x1A18});
    wxtest::pump(50);
    EXPECT_EQ(selected_rows(), std::vector<std::string>{"Walls (L)"});

    choose({"Walls (L)", "Ones"});
    EXPECT_EQ(manager.selection, (set_t{wall, box1})) << "a path without a path node is skipped";
    wxtest::pump(50);
    // Both is covered because wall and box1 are now selected.
    EXPECT_EQ(selected_rows(), (std::vector<std::string>{"Both", "Walls (L)"}))
        << "Both is covered; Ones is not, as Gone cannot be selected";

    // The same choice again makes no step.
    choose({"Both"});
    // Choosing Both would select wall and box1, which is already the selection, so steps stays at
    // two.
    EXPECT_EQ(steps.size(), 2u);
    choose({});
    EXPECT_TRUE(manager.selection.empty()) << "no row: nothing selected";
}

TEST_F(SelectionManagerWindow, ADamagedSavedSelectionStillSelectsItsReadablePaths)
{
    plexo::any_map damaged{{sp::_name_, std::string("Damaged")},
                           {sp::_paths_, std::vector<boost::any>{std::string("not a path"), scenix::path_to_any_vector(path({"B"}))}}};
    // The string entry is not a readable path and is passed over. The other entry still resolves
    // to B.
    save_selections({damaged, plexo::any_map{{sp::_name_, std::string("No paths")}}});
    // Damaged is not covered here because B is not selected, while the row without paths is
    // covered even by an empty selection.
    EXPECT_EQ(selected_rows(), std::vector<std::string>{"No paths"}) << "a row without paths counts as covered";
    choose({"Damaged", "No paths"});
    EXPECT_EQ(manager.selection, set_t{b});
}

TEST_F(SelectionManagerWindow, MergeMakesASortedUniqueEntryAndKeepsTheRows)
{
    save_selections({app::make_path_group("Mine", {path({"B", "Box2"}), path({"Model", "Root", "a"})})});
    press(window->merge_button);
    // Merge needs selected rows, not a scene selection. Refusing it makes no step.
    EXPECT_EQ(boxes, std::vector<std::string>{"Warning: Nothing selected. Please select one or more items to merge from the above list."});
    EXPECT_TRUE(steps.empty());

    // No row is covered yet because nothing is selected in the scene. These two calls therefore
    // leave exactly Mine and Walls selected.
    window->list->SetSelection(row("Mine"));
    window->list->SetSelection(row("Walls (L)"));
    press(window->merge_button);
    EXPECT_EQ(steps, std::vector<int>{0x1200});
    const auto groups = saved();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(app::group_name(groups[1]), "Merged selection");
    // Walls' relative path a becomes Model/Root/a, which Mine already holds, so it appears only
    // once.
    EXPECT_EQ(app::group_paths(groups[1]), (std::vector<scenix::path_t>{path({"B", "Box2"}), path({"Model", "Root", "a"})}))
        << "absolute, ascending, each once";
    // The merged rows stay, and the merged entry is added as a new row.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Merged selection", "Mine", "Roof (L)", "Walls (L)"}));
}

TEST_F(SelectionManagerWindow, DeleteTakesOnlySavedSelectionsAndIsAlwaysOneStep)
{
    // Groups without paths count as covered, so update_controls may show them selected. That is
    // why the list is cleared before each pick.
    save_selections({app::make_path_group("First", {}), app::make_path_group("Second", {}), app::make_path_group("Third", {})});
    window->list->DeselectAll();
    window->list->SetSelection(row("Roof (L)"));
    press(window->delete_button);
    // A step is recorded even though the only chosen row is a layer and nothing is removed.
    EXPECT_EQ(steps, std::vector<int>{0x1200});
    EXPECT_EQ(saved().size(), 3u) << "layers cannot be deleted";

    window->list->DeselectAll();
    window->list->SetSelection(row("Third"));
    window->list->SetSelection(row("First"));
    window->list->SetSelection(row("Walls (L)"));
    press(window->delete_button);
    // Deleting First and Third together is undone by a single undo, so both went in one step.
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_EQ(app::group_name(saved()[0]), "Second");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Roof (L)", "Second", "Walls (L)"}));
    undo();
    EXPECT_EQ(saved().size(), 3u);
}

TEST_F(SelectionManagerWindow, RenameAsksForANewNameAndLayersRefuse)
{
    save_selections({app::make_path_group("Old", {path({"A"})})});
    double_click("Walls (L)");
    EXPECT_EQ(boxes, std::vector<std::string>{"Warning: Layers cannot be renamed"});
    EXPECT_TRUE(asked.empty());

    // The current name and an empty name are both treated as no change.
    for (const char* unchanged : {"Old", ""}) {
        answer = wxString(unchanged);
        double_click("Old");
    }
    answer.reset(); // cancelled
    double_click("Old");
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].prompt, "New name:");
    EXPECT_EQ(asked[0].caption, "Rename Selection");
    // The prompt is prefilled with the current name of the row that was double-clicked.
    EXPECT_EQ(asked[0].value, "Old");
    EXPECT_TRUE(steps.empty()) << "the same text, an empty one and Cancel change nothing";

    // FromUTF8 reads the literal's bytes as UTF-8, so the name is stored as non-ASCII text.
    answer = wxString::FromUTF8("Neu \xC3\xBC");
    double_click("Old");
    EXPECT_EQ(steps, std::vector<int>{0x1200});
    EXPECT_EQ(app::group_name(saved()[0]), "Neu \xC3\xBC");
    wxtest::pump(50);
    // The renamed row is looked up with the same UTF-8 text after the refresh.
    EXPECT_NE(row("Neu \xC3\xBC"), wxNOT_FOUND);
}

} // namespace
