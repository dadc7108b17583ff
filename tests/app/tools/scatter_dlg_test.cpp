// The Scatter dialog over the real main window: Scatter Assets opens it on the selected
// surfaces, its fields and list regenerate the scatter live (seen in the albedo render),
// the picker adds assets, the entry editor changes them, and OK or Cancel close it as one
// undo step or none.

#include "app/tools/scatter_dlg.h"
#include "app/tools/tool_window_test_support.h"

#include "app/core/scatter/scatter_settings.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/library_page.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/tools/scatter_edit_dlg.h"
#include "app/tools/scatter_select_dlg.h"
#include "app/ui/command_ids.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/dataview.h>

#include <fstream>
#include <iterator>

namespace {

using namespace tool_window_test;

// An albedo change that shows: instances moving or coming on the ground.
constexpr float visible_change = 0.05f;

// Runs the Scatter dialog over the main window built by ToolWindow, with two real box assets in
// the standard library and one flat ground surface, selected before each test starts.
class ScatterWindow : public ToolWindow {
protected:
    void SetUp() override
    {
        ToolWindow::SetUp();
        // Stops before touching the manager when the base setup has already failed fatally.
        if (HasFatalFailure())
            return;
        // Scatter Assets needs a selected surface; the test that checks the error case clears this
        // selection again.
        manager.set_selection({ground});
    }
    void add_library_files() override
    {
        // Used only to write the two box assets and dropped afterwards.
        const auto writer = scenix::create_asset_manager(nullptr, {}, {}, {});
        big = save_box_asset(writer, std_assets(), "Big", 25.f);
        small = save_box_asset(writer, std_assets(), "Small", 10.f);
        // A one-byte file, not a real asset, so the user library's Assets category is not empty.
        library_test::write_bytes(usr_assets() / "Other.lxa", "x");
    }
    void build_scene() override { ground = add_surface(manager.scene_graph, "Ground", flat_quad(-150.f, -150.f, 150.f, 150.f)); }

    // Converts the manager's path into a std::filesystem path through its string, so it compares
    // with the fs::path values used in these tests.
    fs::path std_assets() const { return fs::path(manager.get_path(app::path_key::std_lib).string()) / "Assets"; }
    fs::path usr_assets() const { return fs::path(manager.get_path(app::path_key::usr_lib).string()) / "Assets"; }

    // Remembered settings, as a previous Scatter Assets leaves them.
    void remember(std::vector<fs::path> files)
    {
        // Each entry starts from the default asset entry, so only its file path differs from a
        // fresh one.
        std::vector<plexo::any_map> entries;
        for (const auto& file : files) {
            plexo::any_map entry = app::make_asset_entry();
            entry[sp::_file_path_] = file.string();
            entries.push_back(entry);
        }
        // The count of 40 is stored on purpose: one test checks that the dialog still opens at one
        // instance and ignores it.
        frame->scatter_params = {{sp::_assets_, entries}, {sp::_instance_count_, 40}};
    }

    // Scatter Assets from the menu; `drive` works the dialog from inside its modal loop
    // and ends it.
    void scatter(const std::function<void(app::ScatterDlg&)>& drive)
    {
        // Set only inside the modal callback, so the check at the end fails if the menu command
        // never showed the dialog.
        bool driven = false;
        wxtest::answer_next_modal(
            [&](wxDialog& dialog) {
                driven = true;
                auto* scatter = dynamic_cast<app::ScatterDlg*>(&dialog);
                ASSERT_TRUE(scatter);
                drive(*scatter);
                // Cancels when `drive` left the dialog open, so the menu handler returns and the
                // test goes on.
                if (scatter->IsModal())
                    scatter->EndModal(wxID_CANCEL);
            },
            30000);
        // Sends the command to the frame directly, as the menu would. The call returns only after
        // the dialog's modal loop has ended.
        wxCommandEvent menu(wxEVT_MENU, app::command_id::scatter_assets);
        menu.SetEventObject(frame);
        frame->ProcessWindowEvent(menu);
        EXPECT_TRUE(driven) << "the dialog opened";
    }

    // any_cast throws if the stored value is not an int, and at throws if the key is missing;
    // either one fails the test.
    static int int_param(const app::ScatterDlg& dialog, const plexo::ustring& key)
    {
        return boost::any_cast<int>(dialog.get_params().at(key));
    }
    static const std::vector<plexo::any_map>& entries(const app::ScatterDlg& dialog)
    {
        return boost::any_cast<const std::vector<plexo::any_map>&>(dialog.get_params().at(sp::_assets_));
    }
    std::size_t instance_count(const app::ScatterDlg& dialog) const
    {
        // Counts only the direct children of the generation's group node, one path level deeper.
        // With a group path of length 3, nodes of length 4 count as instances, and deeper nodes
        // inside an instance do not.
        std::size_t n = 0;
        for (const auto& place : dialog.generation().created_nodes())
            n += place->get_path().size() == dialog.generation().group_node()->get_path().size() + 1;
        return n;
    }
    static void press(wxButton* button)
    {
        // Builds the click event by hand and processes it on the button, so the handlers run at
        // once without moving the mouse.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    // Files written by add_library_files, later compared with the paths stored in the dialog's
    // entries.
    fs::path big, small;
    scenix::path_node_ptr ground;
};

TEST_F(ScatterWindow, WithoutASurfaceItSaysSoAndOpensNothing)
{
    // With nothing selected, the command only shows the error box. The undo top is saved first to
    // prove that nothing was recorded.
    manager.set_selection({});
    const auto undo = manager.command_manager->peek_undo();
    wxCommandEvent menu(wxEVT_MENU, app::command_id::scatter_assets);
    frame->ProcessWindowEvent(menu);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "No suitable surface selected. Please select one or more surfaces first.");
    EXPECT_EQ(boxes[0].second, "Error");
    EXPECT_EQ(manager.command_manager->peek_undo(), undo);
}

TEST_F(ScatterWindow, FieldsClampRestoreAndRegenerateOnlyOnARealChange)
{
    remember({big});
    scatter([&](app::ScatterDlg& dialog) {
        EXPECT_EQ(dialog.distribution_choice->GetString(0), "Projected Grid +Z");
        EXPECT_EQ(dialog.distribution_choice->GetStringSelection(), "Random");
        EXPECT_EQ(dialog.count_text->GetValue(), "1") << "Scatter Assets starts at one instance";
        // The remembered asset is generated as soon as the dialog opens, before any field is
        // touched.
        EXPECT_EQ(instance_count(dialog), 1u) << "the remembered asset shows at once";
        auto before = finished_buffer();

        int runs = executed;
        // Typed without Enter and committed by moving the focus to the seed field. 0 is below the
        // minimum, clamps to the stored 1, and so causes no new run.
        type_into(dialog.count_text, "0", false, dialog.seed_text);
        EXPECT_EQ(dialog.count_text->GetValue(), "1");
        EXPECT_EQ(executed, runs) << "0 clamps to the stored 1: nothing to regenerate";

        auto after = buffer_after([&] { type_into(dialog.count_text, "6", true, nullptr); });
        EXPECT_EQ(int_param(dialog, sp::_instance_count_), 6);
        EXPECT_EQ(instance_count(dialog), 6u);
        EXPECT_EQ(executed, runs + 1);
        long from = -1, to = -1;
        dialog.count_text->GetSelection(&from, &to);
        // The whole one-character text "6" is selected after Enter, so the selection spans exactly
        // one position.
        EXPECT_EQ(to - from, 1) << "Enter selects the text";
        EXPECT_GT(changed_pixels(before, after, visible_change), 3) << "the new instances show";
        before = after;

        type_into(dialog.count_text, "6", true, nullptr);
        // "12abc" is not a whole number, so the field goes back to the stored 6.
        type_into(dialog.count_text, "12abc", false, dialog.seed_text);
        EXPECT_EQ(dialog.count_text->GetValue(), "6");
        EXPECT_EQ(executed, runs + 1) << "the same value and a bad text do not regenerate";

        // Seed 0 is clamped to the minimum of 1 and still counts as a change from the seed in use.
        after = buffer_after([&] { type_into(dialog.seed_text, "0", true, nullptr); });
        EXPECT_EQ(int_param(dialog, sp::_random_seed_), 1);
        EXPECT_EQ(dialog.seed_text->GetValue(), "1");
        EXPECT_EQ(executed, runs + 2);
        EXPECT_GT(changed_pixels(before, after, visible_change), 3) << "another seed moves the instances";

        // SetSelection sends no event in wxWidgets, so the choice event is built and processed
        // here, as a user's pick would send it.
        wxCommandEvent grid(wxEVT_CHOICE, dialog.distribution_choice->GetId());
        dialog.distribution_choice->SetSelection(0);
        grid.SetEventObject(dialog.distribution_choice);
        dialog.distribution_choice->ProcessWindowEvent(grid);
        EXPECT_EQ(boost::any_cast<plexo::ustring>(dialog.get_params().at(sp::_distribution_)), app::scatter_projected_grid_pos_z);
        EXPECT_EQ(executed, runs + 3);

        // Without assets nothing is generated, so the upper limits are cheap to reach.
        press(dialog.clear_button);
        type_into(dialog.count_text, "5000000", true, nullptr);
        EXPECT_TRUE(dialog.IsModal()) << "Enter in a field does not close the dialog";
        // 5000000 is clamped to the maximum of 1000000.
        EXPECT_EQ(dialog.count_text->GetValue(), "1000000");
        type_into(dialog.seed_text, "99999999999", true, nullptr);
        // The seed text is larger than an int, so it is clamped to 2147483647, the largest int.
        EXPECT_EQ(dialog.seed_text->GetValue(), "2147483647");
        dialog.EndModal(wxID_OK);
    });
    // OK copies the dialog's settings back into frame->scatter_params, including the clamped
    // count.
    EXPECT_EQ(boost::any_cast<int>(frame->scatter_params.at(sp::_instance_count_)), 1000000) << "remembered for the next opening";
}

TEST_F(ScatterWindow, TheListAddsThroughThePickerAndKeepsARowSelected)
{
    remember({big});
    scatter([&](app::ScatterDlg& dialog) {
        auto* list = dialog.asset_list;
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->GetSelectedRow(), 0);

        // Opens the picker with Add and, inside its modal loop, double-clicks the centre of the
        // thumbnail whose file stem matches `name` with the real mouse. If no item matched, the
        // picker is cancelled.
        const auto pick = [&](const char* name) {
            wxtest::answer_next_modal([&, name](wxDialog& shown) {
                auto& picker = static_cast<app::ScatterSelectDlg&>(shown);
                auto* grid = picker.get_page()->get_thumbnail_ctrl();
                for (int i = 0; i < grid->GetCount(); ++i)
                    if (fs::path(static_cast<app::ImageThumbnailItem*>(grid->GetItem(i))->file_name().utf8_string()).stem() == name) {
                        wxRect cell;
                        ASSERT_TRUE(grid->GetItemRect(i, cell, false));
                        wxUIActionSimulator mouse;
                        mouse.MouseMove(grid->ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2)));
                        wxtest::pump(100);
                        mouse.MouseDblClick();
                        wxtest::pump(200);
                    }
                if (shown.IsModal())
                    shown.EndModal(wxID_CANCEL);
            });
            press(dialog.add_button);
        };
        const int runs = executed;
        pick("Small");
        ASSERT_EQ(list->GetItemCount(), 2);
        // Adding an asset regenerates the scatter once.
        EXPECT_EQ(executed, runs + 1);
        wxVariant cell;
        list->GetValue(cell, 1, 0);
        wxDataViewIconText shown;
        shown << cell;
        EXPECT_EQ(shown.GetText(), "Small");
        // The row's bitmap is checked at its logical size of 16 by 16, whatever the display scale.
        const wxBitmap icon = shown.GetBitmapBundle().GetBitmap(wxDefaultSize);
        ASSERT_TRUE(icon.IsOk()) << "the row shows the asset's thumbnail";
        EXPECT_EQ(icon.GetLogicalSize(), wxSize(16, 16));
        EXPECT_EQ(list->GetSelectedRow(), 0) << "the earlier row stays selected";
        EXPECT_EQ(fs::path(boost::any_cast<std::string>(entries(dialog)[1].at(sp::_file_path_))), small);

        // A click on the empty part of the list keeps a row selected.
        list->SelectRow(1);
        wxUIActionSimulator mouse;
        wxWindow* rows = list->GetMainWindow();
        // Clicks 4 pixels above the bottom of the rows window, below both rows, where no item is
        // hit.
        mouse.MouseMove(rows->ClientToScreen(wxPoint(rows->GetClientSize().x / 2, rows->GetClientSize().y - 4)));
        wxtest::pump(100);
        mouse.MouseClick();
        wxtest::pump(200);
        EXPECT_EQ(list->GetSelectedRow(), 1);

        press(dialog.remove_button);
        ASSERT_EQ(list->GetItemCount(), 1);
        // Removing the selected last row moves the selection to the row before it, here row 0.
        EXPECT_EQ(list->GetSelectedRow(), 0) << "removing the last row selects row 0";
        EXPECT_TRUE(dialog.clear_button->IsEnabled());
        press(dialog.remove_button);
        EXPECT_EQ(list->GetItemCount(), 0);
        EXPECT_FALSE(dialog.edit_button->IsEnabled());
        EXPECT_FALSE(dialog.remove_button->IsEnabled());
        EXPECT_FALSE(dialog.clear_button->IsEnabled());
        // With an empty list, only Add stays enabled.
        EXPECT_TRUE(dialog.add_button->IsEnabled());

        // The category chosen in the picker comes back at the next Add, also after Cancel.
        wxtest::answer_next_modal([&](wxDialog& shown) {
            auto& picker = static_cast<app::ScatterSelectDlg&>(shown);
            // The previous Add ended in the standard Assets category, where Small was
            // double-clicked.
            EXPECT_EQ(fs::path(picker.get_category().string()), std_assets()) << "where the last Add ended";
            picker.select_category(bfs::path(usr_assets().string()));
            shown.EndModal(wxID_CANCEL);
        });
        press(dialog.add_button);
        // The category set before the Cancel above is the one this picker opens on.
        wxtest::answer_next_modal([&](wxDialog& shown) {
            EXPECT_EQ(fs::path(static_cast<app::ScatterSelectDlg&>(shown).get_category().string()), usr_assets());
            shown.EndModal(wxID_CANCEL);
        });
        press(dialog.add_button);
        EXPECT_EQ(list->GetItemCount(), 0);
        dialog.EndModal(wxID_CANCEL);
    });
}

// Also run under a C locale (test_app_tools_scatter_c_locale), where converting a path
// through the locale fails for every name beyond ASCII.
TEST_F(ScatterWindow, NamesBeyondAsciiAndNotUtf8ShowInTheList)
{
    // A file name whose bytes are valid UTF-8 beyond ASCII. It is copied from Big, so it is a real
    // asset.
    const fs::path accented = std_assets() / "Stuhl \xC3\xA4\xE2\x82\xAC.lxa";
    fs::copy_file(big, accented);
    // The second path ends in a byte that is not valid UTF-8, and no file is created for it. The
    // row must still be listed.
    remember({accented, usr_assets() / "caf\xE9.lxa"});
    scatter([&](app::ScatterDlg& dialog) {
        auto* list = dialog.asset_list;
        ASSERT_EQ(list->GetItemCount(), 2);
        std::vector<wxString> texts;
        for (int row = 0; row < 2; ++row) {
            wxVariant cell;
            list->GetValue(cell, unsigned(row), 0);
            wxDataViewIconText shown;
            shown << cell;
            texts.push_back(shown.GetText());
        }
        EXPECT_EQ(texts[0], wxString::FromUTF8("Stuhl \xC3\xA4\xE2\x82\xAC"));
        // The byte that is not valid UTF-8 shows as U+FFFD instead of being dropped or stopping
        // the list.
        EXPECT_EQ(texts[1], wxString(L"caf\uFFFD")) << "bytes that are no text still show";
        // The stored path keeps the original bytes, not the displayed text.
        EXPECT_EQ(fs::path(boost::any_cast<std::string>(entries(dialog)[0].at(sp::_file_path_))), accented);
        dialog.EndModal(wxID_CANCEL);
    });
}

TEST_F(ScatterWindow, TheEntryEditorChangesItsRowAndLeavesARemovedRowAlone)
{
    remember({big, small});
    scatter([&](app::ScatterDlg& dialog) {
        dialog.asset_list->SelectRow(1);
        // Opens the entry editor on the selected row, row 1.
        dialog.edit_asset();
        ASSERT_TRUE(dialog.edit_dlg->IsShown());
        const std::size_t bias_z = 6;
        // Checks the label at index 6 so that a reordered field table fails here instead of
        // quietly editing another field.
        ASSERT_EQ(std::string(app::scatter_edit_fields()[bias_z].label), "Bias Z");
        auto* field = static_cast<wxTextCtrl*>(dialog.edit_dlg->control(bias_z));
        const auto commit = [&](const char* typed) {
            // ChangeValue sends no text event, so only the Enter event processed below commits the
            // value.
            field->ChangeValue(typed);
            wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
            enter.SetEventObject(field);
            field->ProcessWindowEvent(enter);
        };
        const int runs = executed;
        commit("5");
        EXPECT_EQ(executed, runs + 1) << "the change regenerates";
        EXPECT_FLOAT_EQ(boost::any_cast<float>(entries(dialog)[1].at(plexo::ustring("z bias"))), 5.f);
        // Row 0 keeps its own bias of 0: the editor changes only the row it was opened on.
        EXPECT_FLOAT_EQ(boost::any_cast<float>(entries(dialog)[0].at(plexo::ustring("z bias"))), 0.f);

        // The editor still edits row 1 when that row goes away.
        press(dialog.remove_button);
        // Removing the selected row 1 leaves the editor open and still bound to that row.
        const std::vector<plexo::any_map> kept = entries(dialog);
        ASSERT_EQ(kept.size(), 1u);
        const int after_remove = executed;
        commit("9");
        EXPECT_EQ(entries(dialog).size(), 1u);
        EXPECT_FLOAT_EQ(boost::any_cast<float>(entries(dialog)[0].at(plexo::ustring("z bias"))), 0.f);
        // A commit for the removed row changes no entry and starts no generation.
        EXPECT_EQ(executed, after_remove) << "nothing regenerates for a row that is gone";
        dialog.EndModal(wxID_CANCEL);
    });
}

TEST_F(ScatterWindow, CancelLeavesTheSceneAndOkIsOneUndoStep)
{
    remember({big});
    // A snapshot of the scene's items before any scatter, compared after Cancel and after Undo.
    const auto before = scene_items(manager.scene_graph);
    const auto undo = manager.command_manager->peek_undo();
    scatter([&](app::ScatterDlg& dialog) {
        type_into(dialog.count_text, "5", true, nullptr);
        type_into(dialog.seed_text, "9", true, nullptr);
        // The surface selection is cleared while the dialog is open.
        EXPECT_TRUE(manager.selection.empty());
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(scene_items(manager.scene_graph), before);
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{ground});
    // Cancel puts back the scene and the ground selection and adds nothing to undo.
    EXPECT_EQ(manager.command_manager->peek_undo(), undo) << "Cancel records nothing";

    std::vector<const void*> scattered;
    scatter([&](app::ScatterDlg& dialog) {
        type_into(dialog.count_text, "5", true, nullptr);
        EXPECT_EQ(instance_count(dialog), 5u);
        // Taken before OK, to show that OK keeps the previewed instances as they are.
        scattered = scene_items(manager.scene_graph);
        dialog.EndModal(wxID_OK);
    });
    EXPECT_EQ(scene_items(manager.scene_graph), scattered);
    manager.command_manager->undo();
    EXPECT_EQ(scene_items(manager.scene_graph), before);
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{ground});
    // A single undo returns the top of the undo stack to what it was before Scatter Assets.
    EXPECT_EQ(manager.command_manager->peek_undo(), undo) << "one step";
    manager.command_manager->redo();
    EXPECT_EQ(scene_items(manager.scene_graph), scattered);
    // Redo restores the scattered items with an empty selection, as they were while the dialog was
    // open.
    EXPECT_TRUE(manager.selection.empty());
}

TEST_F(ScatterWindow, TheSameSeedFromTheSameProjectSavesTheSameFile)
{
    const fs::path start = t / "start.lxp";
    ASSERT_TRUE(frame->save_project(bfs::path(start.string())));
    // Reopening the project replaces the nodes, so the ground is found again by its path and not
    // through the old pointer.
    const scenix::path_t ground_path = ground->get_path();
    // Each run reopens the same saved project, scatters 12 instances of both assets with the given
    // seed, saves, and returns the saved file's bytes.
    const auto scatter_and_save = [&](int seed, const char* name) {
        EXPECT_TRUE(frame->open_project(bfs::path(start.string())));
        manager.set_selection({scenix::find_path_node(manager.scene_graph, ground_path)});
        remember({big, small});
        scatter([&](app::ScatterDlg& dialog) {
            type_into(dialog.count_text, "12", true, nullptr);
            type_into(dialog.seed_text, std::to_string(seed).c_str(), true, nullptr);
            dialog.EndModal(wxID_OK);
        });
        const fs::path saved = t / name;
        EXPECT_TRUE(frame->save_project(bfs::path(saved.string())));
        std::ifstream in(saved, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first = scatter_and_save(7, "first.lxp");
    const std::string second = scatter_and_save(7, "second.lxp");
    const std::string other = scatter_and_save(8, "other.lxp");
    ASSERT_FALSE(first.empty());
    // The files are compared byte for byte, so generation and saving must not depend on anything
    // but the project and the seed.
    EXPECT_TRUE(first == second) << "the same seed writes the same file";
    EXPECT_FALSE(first == other);
}

} // namespace
