// The hair dialog over the real main window: its fields commit, clamp and restore as typed,
// its texture buttons set, change and remove texture maps relative to the project, and
// closing it leaves one undo step (OK) or none (Cancel, the close box, Escape).

#include "app/tools/hair_dlg.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/scatter/hair_fields.h"

#include "scenix/values.h"

#include "app/tools/hair_window_test_support.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <fstream>
#include <iterator>
#include <limits>

namespace {

using namespace hair_test;

// boost::any_cast<float> throws bad_any_cast when the stored value has another type, so a field
// kept as the wrong type fails the test instead of comparing garbage.
float float_param(const app::HairDlg& dialog, const plexo::ustring& key)
{
    return boost::any_cast<float>(dialog.get_params().at(key));
}

int int_param(const app::HairDlg& dialog, const plexo::ustring& key)
{
    return boost::any_cast<int>(dialog.get_params().at(key));
}

// Reads the file as raw bytes; a file that cannot be opened gives an empty string, so occurrence
// counts on it are 0 rather than an error.
std::string read_text(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each search restarts one character past the previous hit, so overlapping matches count: "aaa"
// holds "aa" twice.
int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Writes a 4 × 4 uniformly grey PNG, creating its folders first; the ASSERT inside a void helper
// ends only this helper, not the calling test.
void write_image(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    wxImage image(4, 4);
    image.SetRGB(wxRect(0, 0, 4, 4), 200, 200, 200);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
}

class HairDialog : public HairWindow {};

TEST_F(HairDialog, FieldsClampRestoreAndRebuildOnlyOnARealChange)
{
    ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
        EXPECT_EQ(dialog.count_text->GetValue(), "100") << "Create Hair Patch starts at 100 hairs";
        EXPECT_EQ(dialog.get_preview_nodes().size(), 2u) << "the first patch is in the scene at once";
        int runs = executed;
        type_into(dialog.count_text, "100", false, dialog.seed_text);
        EXPECT_EQ(executed, runs) << "the stored value typed again rebuilds nothing";

        // `stored` is a double for both kinds of field; it is narrowed to int or float when
        // compared, depending on the field's `integer` flag.
        struct case_t {
            wxTextCtrl* field;
            const char* typed;
            const char* shown; // null: not checked as text
            double stored;
            bool rebuilds;
        };
        // Each case leaves the field by clicking into the next one; the hair count goes
        // down first, so that every rebuild is quick.
        const case_t cases[] = {
            {dialog.count_text, "0", "1", 1, true},
            {dialog.count_text, "-5", "1", 1, false},
            {dialog.count_text, "12abc", "1", 1, false},
            {dialog.count_text, "", "1", 1, false},
            {dialog.seed_text, "2147483647", "2147483647", 2147483647, true},
            {dialog.seed_text, "2147483648", "2147483647", 2147483647, false},
            {dialog.segments_text, "250", "100", 100, true},
            {dialog.length_text, "0", nullptr, 0.00001, true},
            {dialog.start_radius_text, "0", nullptr, 0.000001, true},
            {dialog.end_radius_text, "0", nullptr, 0.000001, true},
            {dialog.gravity_text, "25", "10.00", 10, true},
            {dialog.direction_fuzziness_text, "-1", "0.0", 0, true},
            {dialog.length_fuzziness_text, "2", "1.0", 1, true},
        };
        // Maps each field to its parameter key, used both for the trace label and to look up the
        // field's description.
        const std::map<wxTextCtrl*, plexo::ustring> keys{
            {dialog.count_text, sp::_hair_count_},         {dialog.seed_text, sp::_random_seed_},
            {dialog.segments_text, sp::_segment_count_},   {dialog.length_text, sp::_length_},
            {dialog.start_radius_text, sp::_start_radius_}, {dialog.end_radius_text, sp::_end_radius_},
            {dialog.gravity_text, sp::_gravity_},           {dialog.direction_fuzziness_text, sp::_direction_fuzziness_},
            {dialog.length_fuzziness_text, sp::_length_fuzziness_}};
        for (const case_t& c : cases) {
            SCOPED_TRACE(std::string(keys.at(c.field).string()) + " typed \"" + c.typed + "\"");
            runs = executed;
            // Leaving a field commits it; the count field is left into the seed field and every
            // other field into the count field, so focus always moves to a different control.
            type_into(c.field, c.typed, false, c.field == dialog.count_text ? dialog.seed_text : dialog.count_text);
            // Dereferenced without a check: every key in the map is expected to name a known hair
            // field.
            const app::hair_field_t& field = *app::find_hair_field(keys.at(c.field));
            if (field.integer) {
                EXPECT_EQ(int_param(dialog, field.key), int(c.stored));
            } else {
                EXPECT_EQ(float_param(dialog, field.key), float(c.stored));
            }
            if (c.shown) {
                EXPECT_EQ(c.field->GetValue(), c.shown);
            }
            // `executed` rises by one per rebuild the dialog sends, so a committed value that did
            // not change must leave it untouched.
            EXPECT_EQ(executed, runs + (c.rebuilds ? 1 : 0));
            // Every commit, rebuilding or not, leaves the same two preview nodes in the scene.
            EXPECT_EQ(dialog.get_preview_nodes().size(), 2u);
            for (const auto& place : dialog.get_preview_nodes())
                EXPECT_TRUE(place->in_graph());
        }

        // Enter commits, selects the whole text and leaves the dialog open.
        runs = executed;
        // true presses Enter, and nullptr means focus is not moved to another field afterwards.
        type_into(dialog.length_text, "0.5", true, nullptr);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(float_param(dialog, sp::_length_), 0.5f);
        EXPECT_EQ(executed, runs + 1);
        // A selection from 0 to the text's length is the whole field, as Enter leaves it.
        long from = -1, to = -1;
        dialog.length_text->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, long(dialog.length_text->GetValue().length()));

        // A choice stores its entry's value and rebuilds.
        EXPECT_EQ(dialog.direction_align_choice->GetString(0), "Negative Normal") << "sorted by label";
        EXPECT_EQ(dialog.gravity_dir_choice->GetStringSelection(), "Negative Z-Axis");
        choose(dialog.direction_align_choice, sp::_pos_z_axis_);
        EXPECT_EQ(boost::any_cast<plexo::ustring>(dialog.get_params().at(sp::_dir_align_)), sp::_pos_z_axis_);
        // Two more than before the Enter commit: one rebuild for the length, one for the choice.
        EXPECT_EQ(executed, runs + 2);
    }));
}

TEST_F(HairDialog, ARebuildTheMainWindowDeclinesKeepsThePatchInTheScene)
{
    const auto before = scene_items(manager.scene_graph);
    ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
        const scenix::path_node_set_t first = dialog.get_preview_nodes();
        // The long-render question was just answered No: the next step is declined.
        frame->restart_question_time = std::numeric_limits<std::int64_t>::max() / 2;
        frame->restart_answer = wxNO;
        // 20000000 is clamped to 10000000, and that value is stored even though the window
        // declines the rebuild that would follow.
        type_into(dialog.count_text, "20000000", false, dialog.seed_text);
        EXPECT_EQ(dialog.count_text->GetValue(), "10000000");
        EXPECT_EQ(int_param(dialog, sp::_hair_count_), 10000000);
        EXPECT_EQ(dialog.get_preview_nodes(), first) << "the patch in the scene stays the dialog's patch";
        for (const auto& place : first)
            EXPECT_TRUE(place->in_graph());
        // The user is asked again from now on, and the count goes down before a real rebuild.
        commit_text(dialog, dialog.count_text, "10");
        // Restored before the drive returns, so the Cancel that hair() sends afterwards is not
        // declined too.
        frame->restart_question_time = 0;
        frame->restart_answer = wxYES;
    }));
    EXPECT_EQ(scene_items(manager.scene_graph), before) << "Cancel removes the patch that was there";
}

// A presenter that records the menu's entries and picks the one labelled `pick`.
struct menu_picker_t {
    std::vector<wxString> shown;
    wxString pick;
    // `shown` is cleared on each call, so it lists only the last menu; when no label equals `pick`
    // (for example an empty pick) nothing is chosen and the menu only gets listed.
    void operator()(wxWindow*, wxMenu& menu)
    {
        shown.clear();
        int chosen = wxID_NONE;
        for (wxMenuItem* item : menu.GetMenuItems()) {
            shown.push_back(item->GetItemLabelText());
            if (item->GetItemLabelText() == pick)
                chosen = item->GetId();
        }
        if (chosen == wxID_NONE)
            return;
        // The menu event is sent to the menu itself, as a real selection would be, so the dialog's
        // menu handler runs synchronously.
        wxCommandEvent event(wxEVT_MENU, chosen);
        event.SetEventObject(&menu);
        menu.ProcessEvent(event);
    }
};

class HairTextures : public HairWindow {
protected:
    void SetUp() override
    {
        HairWindow::SetUp();
        // The previous presenter is kept and put back in TearDown, so tests outside this fixture
        // get the normal menu; the lambda reaches `picker` through `this`, which outlives the
        // dialog.
        previous_presenter = app::HairDlg::set_menu_presenter([this](wxWindow* dialog, wxMenu& menu) { picker(dialog, menu); });
    }
    void TearDown() override
    {
        app::HairDlg::set_menu_presenter(previous_presenter);
        HairWindow::TearDown();
    }
    // `pick` is set before the click because the button's handler shows its menu through the
    // presenter during ProcessWindowEvent.
    void press(app::HairDlg& dialog, wxButton* button, const char* pick)
    {
        picker.pick = pick;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        (void)dialog;
    }
    menu_picker_t picker;
    app::HairDlg::menu_presenter_t previous_presenter;
};

// With the project never saved, Set Texture stops at the warning box: the queued file is never
// offered because no file request is made.
TEST_F(HairTextures, AnUnsavedProjectGetsNoTexture)
{
    ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
        EXPECT_EQ(dialog.density_button->GetLabel(), "+");
        EXPECT_EQ(dialog.length_scale_button->GetToolTipText(), "Length Scale");
        const int runs = executed;
        chosen_files.push_back(wxString::FromUTF8((t / "a.png").string()));
        press(dialog, dialog.density_button, "Set Texture");
        EXPECT_EQ(picker.shown, std::vector<wxString>{"Set Texture"});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, "Please save the project first. Texture paths are stored relative to the project's location.");
        EXPECT_EQ(boxes[0].second, "Warning");
        EXPECT_TRUE(requests.empty()) << "no file dialog";
        EXPECT_FALSE(scenix::has_texture(dialog.get_params(), sp::_hair_density_));
        EXPECT_EQ(dialog.density_button->GetLabel(), "+");
        EXPECT_EQ(executed, runs);
    }));
}

// The stored path holds a byte that is not valid UTF-8; the file request still opens, shows that
// byte as the replacement character, and resolves the folder against the project.
TEST_F(HairTextures, AStoredPathThatIsNoTextStillOpensTheFileDialog)
{
    const fs::path project = t / "project" / "scene.lxp";
    fs::create_directories(project.parent_path());
    ASSERT_TRUE(frame->save_project(bfs::path(project.string())));
    plexo::any_map before;
    // Setting the texture in the window's hair parameters makes the dialog open with a density
    // texture already present, so its menu offers Change Texture.
    scenix::set_texture(frame->hair_params, before, sp::_hair_density_, sp::_image_texture_, false, "maps/d\xE9nsity.png");
    ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
        press(dialog, dialog.density_button, "Change Texture");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(fs::path(requests[0].default_folder.utf8_string()), t / "project" / "maps");
        EXPECT_EQ(requests[0].default_file, wxString(L"d\uFFFDnsity.png"));
        std::string stored;
        ASSERT_TRUE(scenix::get_texture_path(dialog.get_params(), sp::_hair_density_, stored));
        EXPECT_EQ(stored, "maps/d\xE9nsity.png") << "the stored path stays until another file is chosen";
    }));
}

TEST_F(HairTextures, InsideTheProjectRelativeOutsideAbsoluteWithAWarningUntilTurnedOff)
{
    const fs::path project = t / "project" / "scene.lxp";
    fs::create_directories(project.parent_path());
    ASSERT_TRUE(frame->save_project(bfs::path(project.string())));
    const fs::path inside = t / "project" / "maps" / "density.png";
    const fs::path outside = t / "elsewhere" / "far.png";
    write_image(inside);
    write_image(outside);
    // The same file the fixture points the log at in SetUp.
    const fs::path log = t / "log.txt";

    ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
        int runs = executed;
        chosen_files.push_back(wxString::FromUTF8(inside.string()));
        press(dialog, dialog.density_button, "Set Texture");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].message, "Select texture image");
        EXPECT_TRUE(requests[0].wildcard.Contains("*.PNG")) << "GTK's filters match case-sensitively";
        std::string stored;
        ASSERT_TRUE(scenix::get_texture_path(dialog.get_params(), sp::_hair_density_, stored));
        // A file below the project folder is stored relative to it, here maps/density.png.
        EXPECT_EQ(fs::path(stored), fs::path("maps") / "density.png");
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(occurrences(read_text(log), "Absolute texture path: "), 0);
        EXPECT_EQ(dialog.density_button->GetLabel(), "...");
        EXPECT_EQ(executed, runs + 1);

        // Changing starts from the stored file, resolved against the project.
        press(dialog, dialog.density_button, "");
        EXPECT_EQ(picker.shown, (std::vector<wxString>{"Change Texture", "Remove Texture"}));
        press(dialog, dialog.density_button, "Change Texture");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(fs::path(requests[1].default_folder.utf8_string()), inside.parent_path());
        EXPECT_EQ(requests[1].default_file, "density.png");

        // Outside: the warning (until ticked), the log lines every time, the path absolute.
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            tick_warning = i == 1;
            runs = executed;
            chosen_files.push_back(wxString::FromUTF8(outside.string()));
            press(dialog, dialog.length_scale_button, i == 0 ? "Set Texture" : "Change Texture");
            ASSERT_TRUE(scenix::get_texture_path(dialog.get_params(), sp::_hair_length_scale_, stored));
            EXPECT_EQ(fs::path(stored), outside);
            EXPECT_EQ(executed, runs + 1);
            EXPECT_EQ(warnings.size(), std::size_t(i == 0 ? 1 : 2));
            const std::string text = read_text(log);
            EXPECT_EQ(occurrences(text, "Absolute texture path: " + outside.string() + "\n"), i + 1);
            EXPECT_EQ(occurrences(text, "Resource paths:\n"), i + 1);
        }
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings[0].caption, "Warning");
        EXPECT_EQ(warnings[0].check_label, "Don't show this message again");
        EXPECT_EQ(warnings[0].message,
                  "The texture file is outside your project folder. If you move your the project to another location, your texture "
                  "will not be found.\nPlease consider having your textures inside your project folder.");
        bool show = true;
        // Ticking the box stored false under the absolute-texture-path setting, which is why the
        // third pass showed no warning.
        EXPECT_TRUE(app::try_get_param(manager.settings, app::settings_key::absolute_texture_path, show));
        EXPECT_FALSE(show);

        runs = executed;
        press(dialog, dialog.density_button, "Remove Texture");
        EXPECT_FALSE(scenix::has_texture(dialog.get_params(), sp::_hair_density_));
        EXPECT_EQ(dialog.density_button->GetLabel(), "+");
        EXPECT_EQ(executed, runs + 1);

        // A cancelled file dialog changes nothing.
        runs = executed;
        // No file is queued, so the chooser returns nothing, the same as a cancelled file dialog.
        press(dialog, dialog.direction_button, "Set Texture");
        EXPECT_FALSE(scenix::has_texture(dialog.get_params(), sp::_hair_dir_));
        EXPECT_EQ(executed, runs);
    }));
}

class HairUndo : public HairWindow {
protected:
    // Scene, selection and undo history are as before the dialog.
    void expect_untouched(const std::vector<const void*>& scene, const plexo::iptr<command::i_command_t>& undo)
    {
        EXPECT_EQ(scene_items(manager.scene_graph), scene);
        EXPECT_EQ(manager.selection, scenix::path_node_set_t{quad});
        EXPECT_EQ(manager.command_manager->peek_undo(), undo);
    }
};

TEST_F(HairUndo, CancelTheCloseBoxAndEscapeLeaveNothing)
{
    const auto before = scene_items(manager.scene_graph);
    const auto undo = manager.command_manager->peek_undo();
    const std::vector<std::pair<const char*, std::function<void(app::HairDlg&)>>> ways{
        {"Cancel button",
         [](app::HairDlg& dialog) {
             wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
             click.SetEventObject(dialog.FindWindow(wxID_CANCEL));
             dialog.FindWindow(wxID_CANCEL)->ProcessWindowEvent(click);
         }},
        {"close box", [](app::HairDlg& dialog) { dialog.Close(); }},
        {"Escape",
         [](app::HairDlg& dialog) {
             // The click gives a field focus so the Escape key event reaches the dialog.
             click_into(dialog.seed_text);
             wxUIActionSimulator keys;
             keys.Char(WXK_ESCAPE);
             wxtest::pump(200);
         }},
    };
    for (const auto& [what, close] : ways) {
        SCOPED_TRACE(what);
        bool closed = false;
        // The init-capture copies the structured binding, which a C++17 lambda cannot capture
        // directly.
        ASSERT_TRUE(hair([&, close = close](app::HairDlg& dialog) {
            type_into(dialog.count_text, "7", true, nullptr);
            // The preview clears the selection while the dialog is open, and the later check shows
            // that closing restores it.
            EXPECT_TRUE(manager.selection.empty()) << "the preview leaves nothing selected";
            EXPECT_NE(scene_items(manager.scene_graph), before);
            close(dialog);
            wxtest::pump(50);
            // Checked inside the drive, because hair() would otherwise end the dialog with Cancel
            // itself and hide whether `close` worked.
            closed = !dialog.IsModal();
        }));
        EXPECT_TRUE(closed);
        expect_untouched(before, undo);
    }
}

TEST_F(HairUndo, OkIsOneStepHoweverManyChanges)
{
    const auto before = scene_items(manager.scene_graph);
    const auto undo = manager.command_manager->peek_undo();
    // Zero changes and five Enter commits must each leave exactly one undo step.
    for (int changes : {0, 5}) {
        SCOPED_TRACE(changes);
        std::vector<const void*> grown;
        scenix::path_node_set_t patch;
        ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
            for (int i = 0; i < changes; ++i)
                type_into(dialog.count_text, std::to_string(10 + i).c_str(), true, nullptr);
            patch = dialog.get_preview_nodes();
            grown = scene_items(manager.scene_graph);
            dialog.EndModal(wxID_OK);
        }));
        EXPECT_EQ(scene_items(manager.scene_graph), grown);
        EXPECT_TRUE(manager.selection.empty());
        ASSERT_NE(manager.command_manager->peek_undo(), undo);

        // The patch: an asset "Hair Patch" at a path starting with "i", holding "Hair".
        scenix::path_node_ptr asset, instance;
        for (const auto& place : patch)
            (place->get_path().size() == 1 ? asset : instance) = place;
        ASSERT_TRUE(asset && instance);
        EXPECT_EQ(asset->get_path()[0].string().front(), 'i');
        std::string name;
        EXPECT_TRUE(app::try_get_param(asset->get_params()->get(), sp::_name_, name));
        EXPECT_EQ(name, "Hair Patch");
        EXPECT_TRUE(app::try_get_param(instance->get_params()->get(), sp::_name_, name));
        EXPECT_EQ(name, "Hair");
        const scenix::matrix_t placed = asset->get_local_matrix(0.f);
        // Column 3 holds the translation, which puts the patch at the quad's centre (5, 3, 0).
        EXPECT_EQ(placed.c[3][0], 5.f);
        EXPECT_EQ(placed.c[3][1], 3.f);
        EXPECT_EQ(placed.c[3][2], 0.f);

        // Undo, redo, undo: the first undo must restore the scene, selection and history, and redo
        // must bring back the grown scene.
        manager.command_manager->undo();
        expect_untouched(before, undo);
        manager.command_manager->redo();
        EXPECT_EQ(scene_items(manager.scene_graph), grown);
        EXPECT_TRUE(manager.selection.empty()) << "redone with nothing selected";
        manager.command_manager->undo();
        // The last undo and the re-selection bring back the starting state, so the next pass
        // compares against the same `before` and `undo`.
        manager.set_selection({quad});
    }
}

} // namespace
