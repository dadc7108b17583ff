// The material page in the Editor under the real main window, with a real renderer drawing
// albedo at 64 x 48: edits reach the render buffer and undo in one step, textures are set
// relative to the saved project, and the page shows the selection as it is.

#include "app/editor/mat_editor_page.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/editor/bool_param.h"
#include "app/editor/color_param.h"
#include "app/editor/editor.h"
#include "app/editor/float_param.h"
#include "app/editor/string_param.h"
#include "app/editor/vec2_param.h"
#include "app/library/texture_preview.h"
#include "app/main_frame/main_frame.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"
#include "editor_test_support.h"
#include "../main_frame/main_frame_test_support.h"

#include "render_api/i_renderer.h"
#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/lookup.h"
#include "scenix/values.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

namespace dk = app::document_key;
namespace sk = app::settings_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec2f;
using scenix::math::vec3f;
using pixel_t = vorta::render_buffer_t::pixel_t;

// Builds a one-sided principled material whose front has the given base colour and zero specular,
// with an empty back map. The default name "Diffuse" is what RefreshShowsTheSelection later reads
// back in the name row.
plexo::any_map diffuse(const vec3f& colour, const std::string& name = "Diffuse")
{
    // Without a specular layer the albedo is the base colour itself.
    return {{sp::_type_, sp::_principled_},
            {sp::_name_, name},
            {sp::_two_sided_, false},
            {sp::_front_, plexo::any_map{{sp::_basecolor_, colour}, {sp::_specular_, 0.0f}}},
            {sp::_back_, plexo::any_map{}}};
}

// Fixture with the real main window, the Editor and the build's render device, holding three
// spheres. A pass observer keeps a count of passes and copies of the pictures taken at
// `compared_spp`. A before-execute hook records each command's flags and child count. Message
// boxes, the texture menu, the absolute-path warning and the file chooser are replaced by handlers
// that record what they get. TearDown puts the previous handlers back.
class MatEditorPageTest : public testing::Test {
protected:
    // The seams are installed before the main frame is shown, so any box, menu or dialog raised
    // while the window is built already reaches the test's handlers.
    void SetUp() override
    {
        mwtest::use_built_resources();
        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        // The page starts in learning mode; LearningModeAndTheRowsNeverShown depends on this,
        // since its first loop round expects "Show Advanced".
        manager.settings[sk::learning_mode] = true;
        // Every box is recorded as "caption: message" and answered Yes, so tests compare whole
        // strings such as "Warning: ...".
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.push_back(caption + ": " + message);
            return int(wxYES);
        });
        // Instead of popping up, the texture menu goes to on_menu, which lists its labels and runs
        // the item named `pick` inside the same call.
        previous_menu = app::MatEditorPage::set_menu_presenter([this](wxWindow*, wxMenu& menu) { on_menu(menu); });
        // Counts each warning and returns `tick_dont_show` as the box's checkbox state;
        // TexturesOutsideTheProject sets it to true to turn the setting off.
        previous_warning = app::MatEditorPage::set_absolute_path_warning([this](wxWindow*, const wxString&) {
            ++warnings;
            return tick_dont_show;
        });
        // Records each request and returns `chosen`, which stays unset until a test assigns a
        // path.
        previous_chooser = app::set_file_chooser([this](const app::file_request_t& request) {
            requests.push_back(request);
            return chosen;
        });
        ASSERT_NO_FATAL_FAILURE(
            mwtest::show_main_frame(manager, frame, wxSize(800, 600), wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE | wxTAB_TRAVERSAL));
        frame->init({});
        ASSERT_TRUE(manager.renderer);
        // Counts save-materials commands that reach the frame; OneShotEditsResetAndSave uses the
        // count to show the save button queues its command rather than running it in the click.
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++save_requests; }, app::command_id::save_materials);

        // Three balls in a row across the default camera's view, sharing one material.
        const auto graph = manager.scene_graph;
        // The renderer is locked while nodes and document parameters change, so it picks up the
        // three balls and the new settings together at unlock.
        manager.renderer->lock();
        // Offsets of -150, 0 and 150 are spread along (-1, 1, 0)/√2. For 150 the translation is
        // about (-106.07, 106.07, 0). Centres 150 apart with radius 50 leave a gap between
        // neighbours.
        const float offsets[] = {-150.0f, 0.0f, 150.0f};
        for (float offset : offsets) {
            const vec3f across(-offset / std::sqrt(2.0f), offset / std::sqrt(2.0f), 0.0f);
            // Each ball is a transform node named from the current count, so Ball0, Ball1 and
            // Ball2, with its sphere added as a child path.
            const auto holder = scenix::create_transform_path_node(
                graph, graph->get_root_path(), {{sp::_name_, "Ball" + std::to_string(balls.size())}},
                {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, across}}, 1, 0, 0);
            graph->add_path_nodes({holder});
            const auto ball = scenix::create_sphere_path_node(graph, holder->get_path(), {{sp::_radius_, 50.0f}},
                                                              diffuse(vec3f(0.8f, 0.8f, 0.8f)));
            graph->add_path_nodes({ball});
            balls.push_back(ball);
        }
        // An albedo renderer at 64 × 48; settled_pixels checks this size, and pixel indices below
        // are row * 64 + column.
        manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_},
                                                                   {vp::_resolution_, scenix::math::vec2i(64, 48)}}}});
        manager.renderer->unlock({}, true);
        // Runs once per pass. It reads the sample count under the stats mutex and copies pixels
        // under the buffer mutex only at `compared_spp`, then takes `passes_mutex` to count the
        // pass. The three locks are taken one after another and never nested.
        observer = manager.renderer->add_pass_observer(
            [this](const std::shared_ptr<vorta::render_buffer_t>& buffer, const std::shared_ptr<vorta::render_stats_t>& stats) {
                float spp = 0;
                {
                    std::lock_guard lock(stats->mutex);
                    spp = stats->samples_per_pixel;
                }
                std::vector<pixel_t> pixels;
                // Exact float equality is used so that only pictures at exactly 32 samples per
                // pixel are kept. The first and last kept pictures then share a sample count,
                // which the bit-for-bit comparison needs.
                if (spp == compared_spp) {
                    std::lock_guard lock(buffer->mutex);
                    pixels.assign(buffer->pixels.begin(), buffer->pixels.end());
                }
                std::lock_guard lock(passes_mutex);
                ++passes;
                if (!pixels.empty())
                    pictures_at_compared_spp.push_back(std::move(pixels));
                return true;
            });
        // Runs before each command executes. Tests clear `executed` just before the step they
        // measure, so its size counts the commands that step ran.
        manager.command_manager->add_before_execute(
            [this](const plexo::iptr<command::i_command_t>& c, const plexo::iptr<plexo::i_context_t>&) {
                executed.push_back({edtest::flags_of(c), children(c)});
            });

        // Placed to the right of the 800-wide main frame, so the two windows do not overlap on
        // screen.
        editor = new app::Editor(frame, &manager, "Editor", wxPoint(840, 20), wxSize(380, 900),
                                 wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE);
        manager.editor = editor;
        // The throwing `at` requires a first page to exist; the dynamic_cast gives null if that
        // page is not the material page, and the assert then stops the test.
        page = dynamic_cast<app::MatEditorPage*>(editor->pages.at(0));
        ASSERT_TRUE(page) << "the first tab is the material page";
        editor->Show();
        // Waits until the page is really on screen, then pumps so pending layout and idle events
        // have run before a test starts.
        ASSERT_TRUE(wxtest::wait_until([&] { return page->IsShownOnScreen(); }));
        wxtest::pump(100);
    }
    // The observer goes first, because its lambda captures `this`. The frame (which owns the
    // Editor) is destroyed before the renderer is stopped and joined. The folder is removed only
    // when a test created one.
    void TearDown() override
    {
        if (manager.renderer)
            manager.renderer->remove_pass_observer(observer);
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        app::set_message_box_handler(previous_box);
        app::MatEditorPage::set_menu_presenter(previous_menu);
        app::MatEditorPage::set_absolute_path_warning(previous_warning);
        app::set_file_chooser(previous_chooser);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // Returns 0 for a command without the multi-command interface, else its number of subcommands;
    // e.g. a base-colour step over three instances gives 3.
    static std::size_t children(const plexo::iptr<command::i_command_t>& c)
    {
        const auto multi = plexo::iptr<command::i_multi_command_t>::query(c, command::iid_multi_command);
        return multi ? multi->get_commands().size() : 0;
    }

    // Calls update_page directly after setting the selection, so the page shows it at once without
    // waiting for events.
    void select(const scenix::path_node_set_t& nodes)
    {
        manager.set_selection(nodes);
        page->update_page();
    }

    // The menu the texture button built: its labels (submenu items as "Type/Label", a
    // check mark as " [x]"), then the item named `pick` is chosen.
    void on_menu(wxMenu& menu)
    {
        menu_labels.clear();
        wxMenuItem* picked = nullptr;
        wxMenu* owner = nullptr;
        for (wxMenuItem* item : menu.GetMenuItems()) {
            // Items of a submenu are labelled "Parent/Child" and matched against `pick` without
            // the check mark, so "Type/Height Map" picks the inner item whether it is checked or
            // not.
            if (wxMenu* sub = item->GetSubMenu()) {
                for (wxMenuItem* inner : sub->GetMenuItems()) {
                    const wxString label = item->GetItemLabelText() + "/" + inner->GetItemLabelText();
                    menu_labels.push_back(label + (inner->IsChecked() ? " [x]" : ""));
                    if (label == pick)
                        picked = inner, owner = sub;
                }
            } else {
                menu_labels.push_back(item->GetItemLabelText());
                if (item->GetItemLabelText() == pick)
                    picked = item, owner = &menu;
            }
        }
        // The chosen item is sent as a menu event to the menu that holds it, as a click would be.
        // Tests that only read the labels pass a `pick` that names no item.
        if (picked) {
            wxCommandEvent event(wxEVT_MENU, picked->GetId());
            event.SetEventObject(owner);
            owner->ProcessEvent(event);
        }
    }
    // FloatParamButton builds the menu and hands it to the presenter, so the item is chosen, and
    // its command run, before this returns.
    void press_texture_button(app::MaterialFace* face, const plexo::ustring& name, const wxString& item)
    {
        pick = item;
        page->FloatParamButton(face, name);
    }

    // The count is read under the same mutex the observer takes when it increments it.
    std::size_t pass_count()
    {
        std::lock_guard lock(passes_mutex);
        return passes;
    }
    // Waits up to 30 s for a pass later than `since`, then lets rendering settle and returns a
    // copy of the frame's last buffer. It takes `since` as a count from before the edit, so a pass
    // that finished before the edit cannot satisfy it.
    std::vector<pixel_t> settled_pixels(std::size_t since)
    {
        EXPECT_TRUE(wxtest::wait_until([&] { return pass_count() > since; }, 30000));
        // Pumps in 500 ms slices until one slice adds no pass. E.g. with 5 passes seen, the count
        // becomes 7 after one slice and is still 7 after the next, so the loop stops.
        for (std::size_t seen = 0; seen != pass_count();) {
            seen = pass_count();
            wxtest::pump(500);
        }
        // Reads the picture the window last received, not the observer's copies, so it checks what
        // the frame holds.
        const auto buffer = frame->last_pass.buffer();
        std::lock_guard lock(buffer->mutex);
        EXPECT_EQ(buffer->width, 64);
        EXPECT_EQ(buffer->height, 48);
        return {buffer->pixels.begin(), buffer->pixels.end()};
    }
    // The pixel nearest each ball's centre on the middle row that shows the ball's grey.
    std::vector<std::size_t> ball_pixels(const std::vector<pixel_t>& picture)
    {
        std::vector<std::size_t> found;
        // The three columns sit on row 24, the middle of 48. Each is scanned rightwards up to 4
        // pixels for a red value of 0.8 within 1e-4. For column 32 the first index tried is 24 *
        // 64 + 32 = 1568. A ball with no match adds nothing, so fewer than three indices can come
        // back.
        for (int centre : {17, 32, 47}) {
            for (int dx = 0; dx <= 4; ++dx) {
                const std::size_t i = std::size_t(24 * 64 + centre + dx);
                if (std::fabs(picture[i][0] - 0.8f) < 1e-4f) {
                    found.push_back(i);
                    break;
                }
            }
        }
        return found;
    }
    // False until two pictures at `compared_spp` exist. memcmp makes the check exact to the bit,
    // not within a tolerance.
    bool last_picture_equals_first()
    {
        std::lock_guard lock(passes_mutex);
        if (pictures_at_compared_spp.size() < 2)
            return false;
        const auto& first = pictures_at_compared_spp.front();
        const auto& last = pictures_at_compared_spp.back();
        return first.size() == last.size() && std::memcmp(first.data(), last.data(), first.size() * sizeof(first[0])) == 0;
    }
    // `at` throws if the face has no such row, and the reference dynamic_cast throws std::bad_cast
    // if the row is not a FloatParam.
    app::FloatParam& row(app::MaterialFace* face, const plexo::ustring& name)
    {
        return dynamic_cast<app::FloatParam&>(*face->rows.at(name));
    }
    // The face whose panel is shown when the selection is one-sided. RefreshShowsTheSelection
    // finds it hidden, with the notebook shown, once a two-sided material is among the selection.
    app::MaterialFace* single() { return page->faces[2].get(); }

    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::Editor* editor = nullptr;
    app::MatEditorPage* page = nullptr;
    std::vector<scenix::path_node_ptr> balls;
    // -1 until SetUp registers the observer; TearDown passes it back to remove that observer.
    int observer = -1;
    std::mutex passes_mutex;
    std::size_t passes = 0;
    static constexpr float compared_spp = 32.0f;
    std::vector<std::vector<pixel_t>> pictures_at_compared_spp;
    struct executed_t {
        int flags;
        std::size_t children;
    };
    // One entry per command run, appended by the before-execute hook.
    std::vector<executed_t> executed;
    std::vector<wxString> boxes;
    std::vector<wxString> menu_labels;
    wxString pick;
    int warnings = 0;
    // What the absolute-path warning reports for its checkbox; the tests flip it to true to turn
    // the warning off.
    bool tick_dont_show = false;
    int save_requests = 0;
    // The path the file chooser returns; reset() makes it return no file.
    std::optional<wxString> chosen;
    std::vector<app::file_request_t> requests;
    std::filesystem::path folder;
    app::message_box_handler_t previous_box;
    app::MatEditorPage::menu_presenter_t previous_menu;
    app::MatEditorPage::absolute_path_warning_t previous_warning;
    app::file_chooser_t previous_chooser;
};

// Two live steps (final flag false) each run one command, then the release with the last colour
// runs nothing but leaves one undo entry. The albedo at each ball then equals steps[1]. One undo
// brings back a picture equal to the first one at the compared sample count.
TEST_F(MatEditorPageTest, BasecolorStepsRecolourEveryInstanceAndUndoRestoresTheBuffer)
{
    select({balls.begin(), balls.end()});
    // `since` of 0 waits for the first pass of the scene as set up.
    const std::vector<pixel_t> original = settled_pixels(0);
    const std::vector<std::size_t> spots = ball_pixels(original);
    ASSERT_EQ(spots.size(), 3u) << "each ball shows its grey";
    const auto bottom = manager.command_manager->peek_undo();

    executed.clear();
    // The pass count is taken before the edits, so settled_pixels(before) waits for a pass
    // rendered after them.
    const std::size_t before = pass_count();
    const vec3f steps[] = {{0.6f, 0.3f, 0.1f}, {0.2f, 0.4f, 0.6f}};
    for (const vec3f& colour : steps)
        EXPECT_TRUE(page->ColorParamChanged(single(), sp::_basecolor_, colour, false));
    ASSERT_EQ(executed.size(), 2u);
    for (const executed_t& e : executed) {
        EXPECT_EQ(e.flags, 0x21);
        EXPECT_EQ(e.children, 3u) << "one node-parameters command per instance";
    }
    // The release repeats steps[1], so the recorded entry holds the colour the buffer is checked
    // against.
    EXPECT_TRUE(page->ColorParamChanged(single(), sp::_basecolor_, steps[1], true));
    EXPECT_EQ(executed.size(), 2u) << "the release runs nothing";
    const auto recorded = manager.command_manager->peek_undo();
    ASSERT_NE(recorded, bottom);
    // The recorded entry has flags of its own, unlike the live steps, and still wraps one child
    // per instance.
    EXPECT_EQ(edtest::flags_of(recorded), 0x1223);
    EXPECT_EQ(children(recorded), 3u);

    const std::vector<pixel_t> edited = settled_pixels(before);
    for (std::size_t i : spots)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(edited[i][c], steps[1][c], 1e-4f) << "pixel " << i << " channel " << c;

    // The count from before the undo makes the next wait need a pass rendered after it; that pass
    // lands in `pictures_at_compared_spp` for the last comparison.
    const std::size_t before_undo = pass_count();
    manager.command_manager->undo();
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom) << "one undo step";
    settled_pixels(before_undo);
    EXPECT_TRUE(last_picture_equals_first()) << "the render after the undo is the first one, bit for bit";
}

// First without a project path: the page shows one box and neither asks for a file nor runs a
// command. Then, with the project saved, the stored path is relative to the project, and the
// middle pixel shows the texel.
TEST_F(MatEditorPageTest, SetTextureStoresARelativePathAndRendersTheTexel)
{
    select({balls[1]});
    // Before the project is saved: the warning, no dialog, no command.
    const auto bottom = manager.command_manager->peek_undo();
    press_texture_button(single(), sp::_basecolor_, "Set Texture");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Warning: Please save the project first. Texture paths are stored relative to the project's "
                        "location.");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom);

    // The process id is in the folder name, so runs of the binary at the same time do not share a
    // folder.
    folder = std::filesystem::temp_directory_path() / ("lumivex_mat_page_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path project = folder / "scene.lxp";
    // The scene is saved and `project_path` set, so the page has a location to store texture paths
    // relative to.
    manager.save_scene(boost::filesystem::path(project.string()));
    frame->project_path = wxString::FromUTF8(project.string());
    wxImage texel(8, 8);
    texel.SetRGB(wxRect(0, 0, 8, 8), 180, 90, 30);
    // Adds the PNG handler only if none is registered, so SaveFile can write the texture.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(texel.SaveFile(wxString::FromUTF8((folder / "tex.png").string()), wxBITMAP_TYPE_PNG));

    // Taken before the texture is set; the undo at the end is checked against this picture.
    const std::vector<pixel_t> original = settled_pixels(0);
    const std::size_t before = pass_count();
    chosen = wxString::FromUTF8((folder / "tex.png").string());
    press_texture_button(single(), sp::_basecolor_, "Set Texture");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message, "Select texture image");
    // The dialog's filter must list upper-case extensions as well.
    EXPECT_TRUE(requests[0].wildcard.Contains("*.PNG")) << "GTK matches patterns case-sensitively";
    EXPECT_EQ(warnings, 0) << "the texture is inside the project";

    const auto front = boost::any_cast<plexo::any_map>(balls[1]->get_local_material()->get().at(sp::_front_));
    const auto texture = boost::any_cast<plexo::any_map>(front.at(sp::_basecolor_));
    // tex.png lies in the project's folder, so the stored path is just the file name.
    EXPECT_EQ(boost::any_cast<plexo::ustring>(texture.at(sp::_file_path_)).string(), "tex.png");
    EXPECT_EQ(edtest::flags_of(manager.command_manager->peek_undo()), 0x1223);

    // Index 24 * 64 + 32 = 1568 is the middle of the picture, on balls[1] at offset 0, the ball
    // that got the texture.
    const pixel_t lit = settled_pixels(before)[24 * 64 + 32];
    const int bytes[] = {180, 90, 30};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(lit[c], std::pow(bytes[c] / 255.0f, 2.2f), 1e-3f) << "channel " << c;

    // Resting on the button previews the texture; leaving hides it.
    page->ColorParamHover(single(), sp::_basecolor_, true);
    // Hovering the base-colour button shows the preview, leaving it hides it again, and Metallic
    // has no texture to show.
    EXPECT_TRUE(page->preview->IsShown());
    page->ColorParamHover(single(), sp::_basecolor_, false);
    EXPECT_FALSE(page->preview->IsShown());
    page->ColorParamHover(single(), sp::_metallic_, true);
    EXPECT_FALSE(page->preview->IsShown()) << "no texture there";

    // The menu now offers to change or remove it.
    press_texture_button(single(), sp::_basecolor_, "");
    EXPECT_EQ(menu_labels, (std::vector<wxString>{"Change Texture", "Remove Texture"}));

    // Undoing the single texture step brings back the original pixel in all four channels, and a
    // picture equal to the first at the compared sample count.
    const std::size_t before_undo = pass_count();
    manager.command_manager->undo();
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom);
    const std::vector<pixel_t> restored = settled_pixels(before_undo);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(restored[24 * 64 + 32][c], original[24 * 64 + 32][c], 1e-5f) << "channel " << c;
    // At the same pass the render after the undo is the first one, bit for bit.
    EXPECT_TRUE(last_picture_equals_first());
}

// The project sits in folder/project and the texture in folder, outside it. The first pick warns
// and the setting stays true. The second pick, with the box ticked, warns again and turns the
// setting off. The third pick, on Metallic, no longer warns, and the path is stored absolute.
TEST_F(MatEditorPageTest, TexturesOutsideTheProjectWarnUntilTurnedOffAndAreLogged)
{
    folder = std::filesystem::temp_directory_path() / ("lumivex_mat_outside_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "project");
    manager.save_scene(boost::filesystem::path((folder / "project" / "scene.lxp").string()));
    frame->project_path = wxString::FromUTF8((folder / "project" / "scene.lxp").string());
    select({balls[0]});
    chosen = wxString::FromUTF8((folder / "outside.png").string());
    press_texture_button(single(), sp::_roughness_, "Set Texture");
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(boost::any_cast<bool>(manager.settings.at(sk::absolute_texture_path)));
    tick_dont_show = true;
    press_texture_button(single(), sp::_roughness_, "Change Texture");
    EXPECT_EQ(warnings, 2);
    EXPECT_FALSE(boost::any_cast<bool>(manager.settings.at(sk::absolute_texture_path)));
    press_texture_button(single(), sp::_metallic_, "Set Texture");
    EXPECT_EQ(warnings, 2) << "not shown again";
    std::string stored;
    EXPECT_TRUE(scenix::get_texture_path(
        boost::any_cast<plexo::any_map>(balls[0]->get_material()->get().at(sp::_front_)), sp::_metallic_, stored));
    EXPECT_EQ(stored, (folder / "outside.png").string()) << "kept absolute";
}

// Covers the normal row's menu with and without a texture, and switching its Type submenu. It also
// covers the displacement mapping type, the default file offered by the dialog for mixed and
// single selections, and Remove.
TEST_F(MatEditorPageTest, TextureMenusAndTheirActions)
{
    folder = std::filesystem::temp_directory_path() / ("lumivex_mat_menus_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    manager.save_scene(boost::filesystem::path((folder / "scene.lxp").string()));
    frame->project_path = wxString::FromUTF8((folder / "scene.lxp").string());
    select({balls[0]});
    // No texture yet: the menu offers only Set Texture.
    press_texture_button(single(), sp::_normal_, "");
    EXPECT_EQ(menu_labels, std::vector<wxString>{"Set Texture"});

    chosen = wxString::FromUTF8((folder / "n.png").string());
    press_texture_button(single(), sp::_normal_, "Set Texture");
    press_texture_button(single(), sp::_normal_, "");
    // After a normal texture is set, the Type submenu lists both kinds with Normal Map checked,
    // followed by Change and Remove.
    EXPECT_EQ(menu_labels, (std::vector<wxString>{"Type/Normal Map [x]", "Type/Height Map", "Change Texture",
                                                   "Remove Texture"}));
    press_texture_button(single(), sp::_normal_, "Type/Height Map");
    press_texture_button(single(), sp::_normal_, "");
    EXPECT_EQ(menu_labels[0], "Type/Normal Map");
    EXPECT_EQ(menu_labels[1], "Type/Height Map [x]");

    // Displacement takes a displacement mapping.
    chosen = wxString::FromUTF8((folder / "d.png").string());
    // Displacement is a row of the material, not of a face, so it is addressed with no face.
    press_texture_button(nullptr, sp::_displacement_, "Set Texture");
    const auto material = balls[0]->get_material()->get();
    EXPECT_TRUE(boost::any_cast<plexo::ustring>(
                    boost::any_cast<plexo::any_map>(material.at(sp::_displacement_)).at(sp::_type_)) ==
                sp::_vertex_displacement_);

    // Two materials with different files: the dialog opens on no file.
    balls[2]->set_local_material(manager.scene_graph->create_map(
        {{sp::_front_, plexo::any_map{{sp::_normal_, plexo::any_map{{sp::_type_, sp::_image_texture_},
                                                                    {sp::_file_path_, plexo::ustring("x.png")}}}}}}));
    // balls[0] uses n.png and balls[2] x.png; with both selected the dialog gets an empty default
    // file. With balls[0] alone it gets "n.png".
    select({balls[0], balls[2]});
    requests.clear();
    chosen.reset();
    press_texture_button(single(), sp::_normal_, "Change Texture");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].default_file.empty());
    select({balls[0]});
    press_texture_button(single(), sp::_normal_, "Change Texture");
    EXPECT_EQ(requests.back().default_file, "n.png");

    // Remove.
    press_texture_button(single(), sp::_normal_, "Remove Texture");
    EXPECT_FALSE(scenix::has_texture(
        boost::any_cast<plexo::any_map>(balls[0]->get_material()->get().at(sp::_front_)), sp::_normal_));
}

// Covers the page with nothing selected, with one ball and with five instances. It checks averaged
// values, a mixed two-sided state and a mixed name, the mark on a textured row, and a material
// with no two-sided entry.
TEST_F(MatEditorPageTest, RefreshShowsTheSelection)
{
    auto status = [&] { return page->status_text->GetLabel(); };
    select({});
    EXPECT_EQ(status(), "Nothing selected");
    EXPECT_FALSE(page->save_button->IsShown());
    EXPECT_FALSE(page->reset_button->IsShown());
    EXPECT_FALSE(page->advanced_button->IsShown());
    EXPECT_FALSE(page->notebook->IsShown());
    EXPECT_FALSE(single()->panel->IsShown());

    select({balls[0]});
    // One ball shows the single-face panel with the save button, and the name row reads the
    // material's name.
    EXPECT_EQ(status(), "1 material selected");
    EXPECT_TRUE(page->save_button->IsShown());
    EXPECT_TRUE(single()->panel->IsShown());
    EXPECT_FALSE(page->notebook->IsShown());
    EXPECT_EQ(dynamic_cast<app::StringParam&>(*page->rows.at(sp::_name_)).GetValue(), "Diffuse");

    // Five instances sharing one material.
    const auto graph = manager.scene_graph;
    // The three balls plus two extra spheres make five selected instances, reported as five
    // materials.
    scenix::path_node_set_t five{balls.begin(), balls.end()};
    for (int i = 0; i < 2; ++i) {
        const auto extra = scenix::create_sphere_path_node(graph, graph->get_root_path(), {{sp::_radius_, 1.0f}},
                                                           diffuse(vec3f(0.8f, 0.8f, 0.8f)));
        graph->add_path_nodes({extra});
        five.insert(extra);
    }
    select(five);
    EXPECT_EQ(status(), "5 materials selected");

    const auto set_front = [&](const scenix::path_node_ptr& node, const plexo::any_map& front, bool two_sided = false,
                               const std::string& name = "Diffuse") {
        plexo::any_map m{{sp::_front_, front}, {sp::_two_sided_, two_sided}, {sp::_name_, name}};
        node->set_local_material(graph->create_map(m));
    };
    set_front(balls[0], {{sp::_roughness_, 0.2f}});
    set_front(balls[1], {{sp::_roughness_, 0.6f}});
    select({balls[0], balls[1]});
    // Roughness 0.2 and 0.6 show their mean, 0.4, to three places. Later 0.3, 0.3 and 0.9 show 0.5
    // in faces[0], read there because one of them is two-sided.
    EXPECT_EQ(row(single(), sp::_roughness_).field->GetValue(), "0.400");
    set_front(balls[0], {{sp::_roughness_, 0.3f}});
    set_front(balls[1], {{sp::_roughness_, 0.3f}});
    set_front(balls[2], {{sp::_roughness_, 0.9f}}, true, "Other");
    select({balls.begin(), balls.end()});
    EXPECT_EQ(row(page->faces[0].get(), sp::_roughness_).field->GetValue(), "0.500");
    // One material two-sided and the others not, so the checkbox is undetermined; the faces move
    // into the notebook and the name is empty.
    EXPECT_EQ(dynamic_cast<app::BoolParam&>(*page->rows.at(sp::_two_sided_)).state, 2) << "undetermined";
    EXPECT_TRUE(page->notebook->IsShown());
    EXPECT_FALSE(single()->panel->IsShown());
    EXPECT_EQ(dynamic_cast<app::StringParam&>(*page->rows.at(sp::_name_)).GetValue(), "") << "named differently";

    // A textured Metallic on one of them marks the row in every face that has it.
    set_front(balls[0], {{sp::_metallic_, plexo::any_map{{sp::_type_, sp::_image_texture_},
                                                         {sp::_file_path_, plexo::ustring("m.png")}}}});
    select({balls[0], balls[1]});
    // The textured Metallic row's button reads "..." on grey 120. The plain Roughness row keeps
    // "+" on grey 200.
    for (const auto& [name, grey, label] : {std::tuple{sp::_metallic_, 120, "..."}, std::tuple{sp::_roughness_, 200, "+"}}) {
        const app::FloatParam& r = row(single(), name);
        EXPECT_EQ(r.button->GetLabel(), label) << name.string();
        EXPECT_EQ(r.button->GetBackgroundColour(), wxColour(grey, grey, grey)) << name.string();
    }

    // A material without `_two_sided_` reads as one-sided, and the page is not left frozen.
    balls[1]->set_local_material(graph->create_map({}));
    // A material holding only its type, with no two-sided entry: the checkbox is clear, the page
    // is not left frozen, and it still counts as one material.
    const auto bare = scenix::create_sphere_path_node(graph, graph->get_root_path(), {{sp::_radius_, 1.0f}},
                                                      {{sp::_type_, sp::_principled_}});
    graph->add_path_nodes({bare});
    select({bare});
    EXPECT_EQ(dynamic_cast<app::BoolParam&>(*page->rows.at(sp::_two_sided_)).state, 0);
    EXPECT_FALSE(page->IsFrozen());
    EXPECT_EQ(status(), "1 material selected");
}

// In learning mode the advanced rows are hidden; with it off they are shown. The rows in `never`
// are hidden either way, and Roughness, Medium, Two Sided and the Position label show either way.
// Displacement and Tessellation stay hidden for this ball.
TEST_F(MatEditorPageTest, LearningModeAndTheRowsNeverShown)
{
    select({balls[0]});
    const plexo::ustring advanced_only[] = {sp::_translation_, sp::_specular_tint_, sp::_anisotropy_,
                                            sp::_anisotropy_rotation_, sp::_clearcoat_roughness_, sp::_mask_,
                                            sp::_mask_threshold_, sp::_transmission_roughness_};
    const plexo::ustring never[] = {sp::_subsurface_, sp::_subsurface_radius_, sp::_subsurface_color_,
                                    sp::_sheen_, sp::_sheen_tint_, sp::_clearcoat_normal_};
    // A row counts as shown when its main control is: the slider of a number row, the first field
    // of a two-value row, or otherwise the swatch of a colour row.
    const auto shown = [&](const plexo::ustring& name) {
        const app::Param& r = *single()->rows.at(name);
        if (auto* f = dynamic_cast<const app::FloatParam*>(&r))
            return f->slider->IsShown();
        if (auto* v = dynamic_cast<const app::Vec2Param*>(&r))
            return v->field_x->IsShown();
        return dynamic_cast<const app::ColorParam&>(r).swatch_panel->IsShown();
    };
    const auto position_label = [&]() -> wxWindow* {
        for (wxWindow* child : single()->panel->GetChildren())
            if (dynamic_cast<wxStaticText*>(child) && child->GetLabel() == "Position")
                return child;
        return nullptr;
    };
    // Each round ends by clicking the button, which flips the setting, so the second round sees
    // advanced mode.
    for (bool learning : {true, false}) {
        SCOPED_TRACE(learning ? "learning mode" : "advanced");
        EXPECT_EQ(page->advanced_button->GetLabel(), learning ? "Show Advanced" : "Hide Advanced");
        for (const auto& name : advanced_only)
            EXPECT_EQ(shown(name), !learning) << name.string();
        for (const auto& name : never)
            EXPECT_FALSE(shown(name)) << name.string();
        EXPECT_TRUE(shown(sp::_roughness_));
        EXPECT_FALSE(dynamic_cast<app::FloatParam&>(*page->rows.at(sp::_displacement_)).slider->IsShown());
        EXPECT_FALSE(dynamic_cast<app::FloatParam&>(*page->rows.at(sp::_tessellation_)).slider->IsShown());
        EXPECT_TRUE(dynamic_cast<app::FloatParam&>(*page->rows.at(sp::_medium_)).slider->IsShown());
        EXPECT_TRUE(dynamic_cast<app::BoolParam&>(*page->rows.at(sp::_two_sided_)).check_box->IsShown());
        EXPECT_TRUE(position_label() && position_label()->IsShown()) << "the label of a two-value row stays";
        // The button switches the setting and every page follows.
        wxCommandEvent click(wxEVT_BUTTON, page->advanced_button->GetId());
        click.SetEventObject(page->advanced_button);
        page->advanced_button->ProcessWindowEvent(click);
        EXPECT_EQ(boost::any_cast<bool>(manager.settings.at(sk::learning_mode)), !learning);
    }
}

// A refraction index read from an image: the row shows 1, what the image stands for, and
// Enter on that value leaves the texture where it is; another number replaces it.
TEST_F(MatEditorPageTest, TheIorRowLeavesATextureInTheIndexUntilANumberIsSet)
{
    const auto graph = manager.scene_graph;
    // Index 1.5, then the index is replaced by an image texture, so the material's medium holds a
    // map where a number would be.
    plexo::any_map medium = scenix::make_principled_medium(1, 1.5f);
    medium[sp::_ior_] = plexo::any_map{{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring("ior.png")}};
    balls[0]->set_local_material(graph->create_map({{sp::_medium_, medium}}));
    select({balls[0]});
    auto& ior = dynamic_cast<app::FloatParam&>(*page->rows.at(sp::_medium_));
    // The row shows 1 while the index is a texture.
    EXPECT_EQ(ior.field->GetValue(), app::format_param_value(1.0f));
    const auto ior_entry = [&] {
        const auto in_force = boost::any_cast<plexo::any_map>(balls[0]->get_material()->get().at(sp::_medium_));
        return in_force.at(sp::_ior_);
    };
    const auto enter = [&](const char* text) {
        ior.field->ChangeValue(text);
        wxCommandEvent event(wxEVT_TEXT_ENTER, ior.field->GetId());
        event.SetEventObject(ior.field);
        ior.field->ProcessWindowEvent(event);
        wxtest::pump(50);
    };
    // Enter on the unchanged text leaves the texture in place; "1.33" then stores a float.
    enter(ior.field->GetValue().utf8_string().c_str());
    EXPECT_TRUE(ior_entry().type() == typeid(plexo::any_map)) << "the texture stays";
    enter("1.33");
    ASSERT_TRUE(ior_entry().type() == typeid(float)) << "a number set deliberately replaces it";
    EXPECT_FLOAT_EQ(boost::any_cast<float>(ior_entry()), 1.33f);
}

// Each row's slider ends at one value, but typing allows a larger value and clamps beyond it. For
// example, 1e9 typed into Specular becomes 3.
TEST_F(MatEditorPageTest, RowRanges)
{
    // (row, value shown at the slider's end, largest value typed)
    struct case_t {
        app::FloatParam* row;
        float slider_max;
        float value_max;
    };
    const case_t cases[] = {
        {&row(single(), sp::_specular_), 1, 3},
        {&row(single(), sp::_emission_power_), 1000, 1000000},
        {&dynamic_cast<app::FloatParam&>(*page->rows.at(sp::_tessellation_)), 64, 4096},
    };
    for (const case_t& c : cases) {
        // At the slider's top value the slider sits at its end, and at half of it below the end.
        c.row->SetValue(c.slider_max);
        EXPECT_EQ(c.row->slider->value, c.row->slider->max);
        c.row->SetValue(c.slider_max * 0.5f);
        EXPECT_LT(c.row->slider->value, c.row->slider->max);
        c.row->field->ChangeValue("1e9");
        wxCommandEvent enter(wxEVT_TEXT_ENTER, c.row->field->GetId());
        enter.SetEventObject(c.row->field);
        c.row->field->ProcessWindowEvent(enter);
        EXPECT_EQ(c.row->GetValue(), c.value_max);
    }
}

// With two balls selected, Tessellation goes to the nodes' own parameters and leaves their local
// material empty. A release with no move before it records nothing. Ticking Two Sided reaches
// balls[2] and brings up the notebook. Reset is one command with four children, after which both
// balls' local parameters and materials are empty. Save is queued.
TEST_F(MatEditorPageTest, OneShotEditsResetAndSave)
{
    select({balls[0], balls[2]});
    // Tessellation edits the node parameters, the rest the local material.
    executed.clear();
    page->FloatParamChanged(nullptr, sp::_tessellation_, 8.0f, false);
    page->FloatParamChanged(nullptr, sp::_tessellation_, 8.0f, true);
    EXPECT_FALSE(balls[0]->get_local_params()->get().empty());
    EXPECT_TRUE(balls[0]->get_local_material()->get().empty());

    const auto bottom = manager.command_manager->peek_undo();
    page->FloatParamChanged(single(), sp::_roughness_, 0.5f, true);
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom) << "a release without a move records nothing";

    auto& two_sided = dynamic_cast<app::BoolParam&>(*page->rows.at(sp::_two_sided_));
    two_sided.check_box->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, two_sided.check_box->GetId());
    tick.SetEventObject(two_sided.check_box);
    tick.SetInt(1);
    two_sided.check_box->ProcessWindowEvent(tick);
    wxtest::pump(100);
    EXPECT_TRUE(boost::any_cast<bool>(balls[2]->get_material()->get().at(sp::_two_sided_)));
    EXPECT_TRUE(page->notebook->IsShown()) << "the editor refresh after the command shows both faces";

    executed.clear();
    wxCommandEvent reset(wxEVT_BUTTON, page->reset_button->GetId());
    reset.SetEventObject(page->reset_button);
    page->reset_button->ProcessWindowEvent(reset);
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].children, 4u);
    for (const auto& ball : {balls[0], balls[2]}) {
        EXPECT_TRUE(ball->get_local_params()->get().empty());
        EXPECT_TRUE(ball->get_local_material()->get().empty());
    }

    wxCommandEvent save(wxEVT_BUTTON, page->save_button->GetId());
    save.SetEventObject(page->save_button);
    page->save_button->ProcessWindowEvent(save);
    // The save command is posted, not processed, so the count changes only once events are pumped.
    EXPECT_EQ(save_requests, 0) << "queued, not processed in the click";
    wxtest::pump(100);
    EXPECT_EQ(save_requests, 1);
}

// Under a window that declines every command (the long-render question answered No):
// the row's step is refused and nothing is recorded.
TEST(MatEditorPageDeclined, ADeclinedLiveStepRecordsNothing)
{
    mwtest::use_built_resources();
    edtest::test_document_t document;
    document.manager.settings[sk::learning_mode] = false;
    document.manager.set_selection({document.sphere});
    auto* host = new edtest::test_host_t();
    host->SetSize(wxSize(420, 900));
    auto* page = new app::MatEditorPage(host, &document.manager);
    host->Show();
    wxtest::pump(100);
    // Set only after the page is built and shown, so just the Enter below meets the refusal.
    host->decline = true;
    const scenix::map_ptr before = document.sphere->get_local_material();
    auto& roughness = dynamic_cast<app::FloatParam&>(*page->faces[2]->rows.at(sp::_roughness_));
    roughness.field->ChangeValue("0.7");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, roughness.field->GetId());
    enter.SetEventObject(roughness.field);
    roughness.field->ProcessWindowEvent(enter);
    EXPECT_EQ(host->executed_flags, std::vector<int>{0x21});
    EXPECT_TRUE(host->recorded_flags.empty());
    EXPECT_EQ(document.sphere->get_local_material(), before);
    EXPECT_FALSE(page->drag.active());
    wxtest::destroy_now(host);
}

} // namespace
