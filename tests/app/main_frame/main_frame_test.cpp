// The real main window, as start-up makes it: what it shows before anything is rendered,
// what its constructor wires up, which commands are live, the channel tools, and the
// picture of a running document in the viewport.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"
#include "app/main_frame/main_menu_bar.h"
#include "app/main_frame/toolbar_tools.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"
#include "main_frame_test_support.h"

#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/params.h"

#include "support/screenshot.h"
#include "support/wx_test.h"

#include "undo/command.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec2i;

// True when the red, green and blue channels each differ by at most tolerance; alpha is not
// compared. For example, (100, 50, 0) against (102, 48, 1) passes with tolerance 2, and (100, 50,
// 0) against (103, 50, 0) fails.
bool near(const wxColour& a, const wxColour& b, int tolerance)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// Callers index the shot with screen coordinates taken from GetScreenRect, so the image must cover
// the whole screen with its origin at the screen's top-left.
wxColour pixel(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Counts what the command hooks ask of the asset manager; nothing else is used.
class counting_asset_manager_t final : public scenix::i_asset_manager_t {
public:
    // Offers no other interface: the out pointer is cleared and the query fails.
    bool query_interface(const plexo::guid_t&, void** out) override
    {
        plexo::clear_out(out);
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    // The object deletes itself when the last reference goes, so the test hands it to an iptr and
    // never deletes it; the raw pointer kept in the test stays usable only while that reference is
    // held.
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }
    void save(const std::filesystem::path&, const plexo::iptr<scenix::i_scenix_t>&, const scenix::path_node_ptr&,
              const std::string&, const plexo::guid_t&, bool, const scenix::thumbnail_function_t&,
              std::set<std::filesystem::path>&, scenix::texture_copy_map_t&) override
    {
    }
    scenix::loaded_asset_t load(const std::filesystem::path&) override { return {}; }
    scenix::any_map get_asset_params(const std::filesystem::path&) override { return {}; }
    std::filesystem::path make_reference(const std::filesystem::path&) const override { return {}; }
    std::filesystem::path resolve_reference(const std::filesystem::path&) const override { return {}; }
    // The comma operator counts the call and then yields 0.
    int notify() override { return ++notified, 0; }
    std::size_t cached_count() const override { return 0; }

    // The hook test expects exactly one increment per execute, undo and redo.
    int notified = 0;

private:
    plexo::ref_count_t m_count;
};

// execute adds one and undo takes one away. After execute, undo and redo the count is 1 + (-1) + 1
// = 1, which shows that redo runs execute again.
class counting_command_t final : public command::command_t {
public:
    void execute(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override
    {
        ++runs;
    }
    void undo(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override
    {
        --runs;
    }
    int runs = 0;
};

// Each test gets a freshly built frame. The order of SetUp matters: resources and the cancelling
// file chooser come first, prepare lets a subclass change settings before the constructor reads
// them, and the frame is registered with the manager only once it exists.
class MainFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        // File dialogs are answered with Cancel.
        app::set_file_chooser([](const app::file_request_t&) { return std::optional<wxString>(); });
        // This runs before the constructor, so anything written into the settings here is what the
        // new frame sees.
        prepare(manager);
        // The history is created before the frame. EveryCommandIdReachesAHandler derives nine
        // recent-file ids from its base_id.
        manager.history = std::make_shared<app::recent_files_t>();
        frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(1000, 720), 0,
                                   wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
        manager.main_frame = frame;
    }
    // By default nothing is changed; CollapsedHelperFrameTest overrides this to store a setting.
    virtual void prepare(app::app_manager_t&) {}
    // The function waits until the frame is really on screen, then pumps events a while longer so
    // that the first paints have landed before any screenshot is taken.
    void show()
    {
        frame->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->IsShownOnScreen(); }));
        wxtest::pump(300);
    }
    // When ExitClosesLikeTheCloseButton has run, the manager no longer holds the frame and wx has
    // already scheduled its destruction, so the frame is destroyed here only while the manager
    // still refers to it. A renderer exists only if a test called init; it is stopped and joined
    // after the frame has gone.
    void TearDown() override
    {
        app::set_file_chooser({});
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
    }

    wxBitmap shown(int id) const { return frame->toolbar->FindById(id)->GetNormalBitmap(); }
    // wxBitmap::IsSameAs compares the shared bitmap data, not the pixels. It is therefore true
    // only when the toolbar shows the frame's own stored bitmap for that slot, and a redrawn copy
    // with equal pixels would not count.
    bool shows(int id, app::tool_bitmap_slot slot) const
    {
        return shown(id).IsSameAs(frame->tool_bitmaps.at(id)[slot]);
    }

    // The frame is a raw pointer; the window belongs to wx and is destroyed in TearDown or through
    // the exit path.
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, NothingRenderedShowsBackgroundIconsAndWelcome)
{
    show();
    ASSERT_EQ(frame->GetStatusBar()->GetFieldsCount(), 1);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Welcome to Lumivex!");

    const wxImage shot = wxtest::screenshot();
    ASSERT_TRUE(shot.IsOk()) << "import -window root failed";

    const wxRect canvas = frame->canvas->GetScreenRect();
    ASSERT_GT(canvas.width, 100);
    ASSERT_GT(canvas.height, 100);
    // The loop counts canvas pixels with any channel more than 2 away from the background.
    // GetBottom and GetRight are inclusive, so every one of the width × height pixels is visited.
    int off = 0;
    for (int y = canvas.y; y <= canvas.GetBottom(); ++y)
        for (int x = canvas.x; x <= canvas.GetRight(); ++x)
            off += !near(pixel(shot, x, y), frame->style.background, 2);
    EXPECT_EQ(off, 0) << "canvas pixels away from the background " << frame->style.background.GetAsString(wxC2S_CSS_SYNTAX);

    const wxRect strip = frame->toolbar->GetScreenRect();
    ASSERT_GT(strip.height, 20);
    const wxColour first = pixel(shot, strip.x, strip.y);
    // uniform stays true only if every strip pixel equals the top-left one. holds_icon_colour
    // turns true at the first pixel within 8 of the icon colour. Together they show that icons
    // were drawn on the strip and that it is not just flat fill.
    bool uniform = true, holds_icon_colour = false;
    for (int y = strip.y; y <= strip.GetBottom(); ++y)
        for (int x = strip.x; x <= strip.GetRight(); ++x) {
            const wxColour c = pixel(shot, x, y);
            uniform = uniform && c == first;
            holds_icon_colour = holds_icon_colour || near(c, frame->style.icon_colour, 8);
        }
    EXPECT_FALSE(uniform);
    EXPECT_TRUE(holds_icon_colour);

    // The status timer's first tick: before the first pass there is nothing to report.
    EXPECT_TRUE(wxtest::wait_until([&] { return frame->GetStatusBar()->GetStatusText(0).empty(); }, 2000));
}

TEST_F(MainFrameTest, ConstructionWiresTimersManagerAndInitialState)
{
    EXPECT_TRUE(frame->status_timer.IsRunning());
    EXPECT_EQ(frame->status_timer.GetInterval(), 500);
    EXPECT_FALSE(frame->status_timer.IsOneShot());
    EXPECT_TRUE(frame->refresh_timer.IsRunning());
    EXPECT_EQ(frame->refresh_timer.GetInterval(), 200);
    EXPECT_TRUE(frame->refresh_timer.IsOneShot());
    EXPECT_FALSE(frame->selection_timer.IsRunning());
    // The set keeps only distinct values, so a size of 3 means that no two timers share an id.
    const std::set<int> timer_ids{frame->status_timer.GetId(), frame->refresh_timer.GetId(),
                                  frame->selection_timer.GetId()};
    EXPECT_EQ(timer_ids.size(), 3u);

    ASSERT_TRUE(frame->command_manager);
    EXPECT_EQ(manager.command_manager, frame->command_manager);
    ASSERT_TRUE(frame->gizmo);
    EXPECT_EQ(frame->gizmo->hovered, -1);
    EXPECT_EQ(frame->gizmo->scale, 1.0);
    // One bit is used per channel: red 1, green 2, blue 4, alpha 8, as the channel test's presses
    // show. The start value 7 = 1 + 2 + 4 shows the colour channels and leaves alpha hidden.
    EXPECT_EQ(frame->channel_flags, 7u);
    EXPECT_TRUE(frame->params_changed);
    // The starting framebuffer is 1024 × 768, which the running-document test says needs scroll
    // bars in this frame.
    EXPECT_EQ(frame->framebuffer_size[0], 1024);
    EXPECT_EQ(frame->framebuffer_size[1], 768);
    EXPECT_EQ(frame->selection_mask_size[0], 256);
    EXPECT_EQ(frame->restart_answer, -1);
    EXPECT_TRUE(frame->project_path.empty());
    EXPECT_FALSE(frame->modified);
    EXPECT_TRUE(std::dynamic_pointer_cast<app::idle_ui_status_t>(frame->interaction));

    // The refresh timer restarts itself and lowers the raised flag.
    ASSERT_TRUE(wxtest::wait_until([&] { return !frame->params_changed; }, 2000));
    EXPECT_TRUE(frame->refresh_timer.IsRunning());

    // The frame's window members name what the frame shows.
    EXPECT_EQ(frame->GetToolBar(), frame->toolbar);
    EXPECT_EQ(frame->canvas->GetParent(), frame);
    // Once the welcome text has been written.
    EXPECT_TRUE(wxtest::wait_until([&] { return frame->helper_button->GetLabel() == "Send"; }));
    EXPECT_EQ(frame->render_mode_menu->GetMenuItemCount(), 4u);
    EXPECT_EQ(frame->GetBackgroundColour(), frame->style.background);
}

// The asset manager is set only after the frame has been built, yet it is still notified. The
// hooks therefore look the manager up at each command rather than keeping it from construction.
TEST_F(MainFrameTest, EveryExecuteUndoAndRedoReachesTheAssetManager)
{
    auto* assets = new counting_asset_manager_t;
    manager.asset_manager = plexo::iptr<scenix::i_asset_manager_t>(assets);
    auto* command = new counting_command_t;
    // held owns the command; the raw pointer is read only while held is alive.
    const plexo::iptr<command::i_command_t> held(command);

    frame->command_manager->execute_and_record(held, nullptr);
    EXPECT_EQ(assets->notified, 1);
    frame->command_manager->undo();
    EXPECT_EQ(assets->notified, 2);
    frame->command_manager->redo();
    EXPECT_EQ(assets->notified, 3);
    EXPECT_EQ(command->runs, 1);
    // This drops the manager's reference to the counting object before TearDown destroys the
    // frame.
    manager.asset_manager = nullptr;
}

// Menu entries, render modes and toolbar tools must each be enabled exactly when their id is not
// on the pending list. The listed tools must also be enabled outright.
TEST_F(MainFrameTest, OnlyBuiltCommandsAreEnabled)
{
    const std::vector<int> pending = app::pending_command_ids();
    const auto is_pending = [&](int id) { return std::find(pending.begin(), pending.end(), id) != pending.end(); };
    wxMenuBar* bar = frame->GetMenuBar();
    std::vector<int> ids;
    for (const app::menu_table_t& menu : app::main_menu_table())
        for (const app::menu_entry_t& entry : menu.entries)
            if (entry.kind == app::menu_entry_t::normal)
                ids.push_back(entry.id);
    for (const app::menu_entry_t& entry : app::render_mode_menu_entries())
        ids.push_back(entry.id);
    for (int id : ids) {
        ASSERT_NE(bar->FindItem(id), nullptr) << id;
        // The item's label is streamed so that a failure names the item and not just its number.
        EXPECT_EQ(bar->IsEnabled(id), !is_pending(id)) << bar->GetLabel(id);
    }
    EXPECT_TRUE(bar->IsEnabled(wxID_EXIT));
    EXPECT_TRUE(bar->IsEnabled(wxID_ABOUT));
    EXPECT_TRUE(bar->IsEnabled(app::command_id::download_settings));

    std::map<int, bool> tools;
    for (const app::toolbar_entry_t& entry : app::main_toolbar_entries())
        if (entry.kind != app::toolbar_entry_t::separator)
            tools[entry.id] = frame->toolbar->GetToolEnabled(entry.id);
    using namespace app::command_id;
    // tools.at throws if one of these ids is missing from the toolbar table, which makes the test
    // fail instead of passing silently.
    for (int id : {red_channel, green_channel, blue_channel, alpha_channel, change_render_mode, change_quality,
                   change_resolution})
        EXPECT_TRUE(tools.at(id)) << frame->toolbar->FindById(id)->GetLabel();
    for (const auto& [id, enabled] : tools)
        EXPECT_EQ(enabled, !is_pending(id)) << frame->toolbar->FindById(id)->GetLabel();

    // Open Recent is offered once there is something in it.
    bool recent_enabled = true;
    for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems())
        if (item->GetSubMenu() == frame->recent_files_menu)
            recent_enabled = item->IsEnabled();
    EXPECT_FALSE(recent_enabled);
    // No question before the welcome has been written.
    EXPECT_FALSE(frame->helper_button->IsEnabled());
    EXPECT_FALSE(frame->helper_input->IsEnabled());
}

// Every command of the menus, the toolbar and the key filter reaches a handler of the window
// (one that only pops up a menu or a box, closes the window or starts another program, is
// left out here).
TEST_F(MainFrameTest, EveryCommandIdReachesAHandler)
{
    using namespace app::command_id;
    // These ids are skipped because their handlers would wait on a menu or a box, close the frame
    // or launch another program.
    const std::set<int> modal_or_closing{wxID_ABOUT,        wxID_EXIT,       change_render_mode, change_quality,
                                         change_resolution, download_settings, online_help,      create_materials,
                                         getting_started,   discussion_forum,  assistant_settings, import_materials,
                                         import_materials_from_images, import_materials_from_ies, import_environments,
                                         import_backgrounds};
    std::set<int> ids;
    for (const app::menu_table_t& menu : app::main_menu_table())
        for (const app::menu_entry_t& entry : menu.entries)
            if (entry.kind == app::menu_entry_t::normal)
                ids.insert(entry.id);
    for (const app::menu_entry_t& entry : app::render_mode_menu_entries())
        ids.insert(entry.id);
    for (const app::toolbar_entry_t& entry : app::main_toolbar_entries())
        if (entry.kind != app::toolbar_entry_t::separator)
            ids.insert(entry.id);
    for (int id : app::key_filter_command_ids())
        ids.insert(id);
    // The nine recent-file ids are consecutive, starting at the history's base_id.
    for (int i = 0; i < 9; ++i)
        ids.insert(manager.history->base_id() + i);
    // This floor keeps the loop from passing without testing anything if the tables came back
    // empty or short.
    EXPECT_GE(ids.size(), 55u);
    for (int id : ids) {
        if (modal_or_closing.count(id))
            continue;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        // SafelyProcessEvent is true only when some handler processed the event without skipping
        // it. It is false if a handler threw, since the exception is caught inside it.
        EXPECT_TRUE(frame->GetEventHandler()->SafelyProcessEvent(event)) << "no handler for id " << id;
    }
}

TEST_F(MainFrameTest, ChannelToolsToggleTheMaskAndTheirLook)
{
    show();
    using namespace app::command_id;
    // Right after construction every shown channel's tool is lit; alpha is not shown.
    for (int id : {red_channel, green_channel, blue_channel})
        EXPECT_TRUE(shows(id, app::tool_on)) << id;
    EXPECT_TRUE(shows(alpha_channel, app::tool_off));
    EXPECT_TRUE(mwtest::shows_icon(shown(red_channel), "RedChannel", frame->style.icon_lit_colour));

    // The event is sent through the toolbar, so it propagates up to the frame just as a real click
    // would.
    const auto press = [&](int id) {
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(frame->toolbar);
        frame->toolbar->ProcessWindowEvent(event);
    };
    // Blue is bit 4, so 7 − 4 = 3; pressing again restores 7. Alpha then adds 8 for 15, and red
    // removes 1 for 14.
    press(blue_channel);
    EXPECT_EQ(frame->channel_flags, 3u);
    EXPECT_TRUE(shows(blue_channel, app::tool_off));
    press(blue_channel);
    EXPECT_EQ(frame->channel_flags, 7u);
    press(alpha_channel);
    EXPECT_EQ(frame->channel_flags, 15u);
    EXPECT_TRUE(shows(alpha_channel, app::tool_on));

    wxToolBarToolBase* red = frame->toolbar->FindById(red_channel);
    press(red_channel);
    EXPECT_EQ(frame->channel_flags, 14u);
    // A toggle swaps the bitmap on the existing tool; the tool object is not replaced.
    EXPECT_EQ(frame->toolbar->FindById(red_channel), red) << "the same tool, not a rebuilt one";
    EXPECT_TRUE(mwtest::shows_icon(shown(red_channel), "RedChannel", frame->style.icon_dim_colour));
    press(red_channel);
    EXPECT_EQ(frame->toolbar->FindById(red_channel), red);
    EXPECT_TRUE(mwtest::shows_icon(shown(red_channel), "RedChannel", frame->style.icon_lit_colour));

    // Setting the state the tool already shows leaves the very same bitmap in place.
    const wxBitmap before = shown(red_channel);
    frame->set_tool_state(red_channel, true);
    EXPECT_TRUE(shown(red_channel).IsSameAs(before));
}

// Exit goes through the same path as the close button: the manager forgets the frame and wx
// schedules it for deferred destruction. The pump at the end lets that destruction run, and
// TearDown then skips its own destroy.
TEST_F(MainFrameTest, ExitClosesLikeTheCloseButton)
{
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    exit.SetEventObject(frame);
    frame->ProcessWindowEvent(exit);
    EXPECT_EQ(manager.main_frame, nullptr) << "the controller forgot the window";
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    wxtest::pump(100);
}

// The helper_expanded setting is stored as false before the frame is built, so the window starts
// with the assistant folded.
class CollapsedHelperFrameTest : public MainFrameTest {
protected:
    void prepare(app::app_manager_t& application) override
    {
        application.settings[app::settings_key::helper_expanded] = false;
    }
};

// The window reads the application's settings: the assistant starts as the user left it.
TEST_F(CollapsedHelperFrameTest, AssistantStartsCollapsedAndExpandsWithoutResizingTheFrame)
{
    show();
    // The collapsible pane sits two parents above helper_view: the view's parent is the pane's
    // inner window, whose parent is the pane.
    auto* pane = dynamic_cast<wxCollapsiblePaneBase*>(frame->helper_view->GetParent()->GetParent());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsCollapsed());
    const wxSize size = frame->GetSize();
    pane->Collapse(false);
    wxtest::pump(100);
    EXPECT_FALSE(pane->IsCollapsed());
    // Expanding the pane must lay out inside the current frame rather than grow the frame.
    EXPECT_EQ(frame->GetSize(), size);
}

// The document's passes reach the viewport: the picture, one pixel per display pixel,
// centred in the canvas, and the pause tool offers to pause while rendering runs.
TEST_F(MainFrameTest, RunningDocumentShowsItsPictureCentredInTheCanvas)
{
    manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
    ASSERT_TRUE(manager.device);
    show();
    // init with an empty argument creates the renderer on the device set above; TearDown later
    // stops and joins it.
    frame->init({});
    ASSERT_TRUE(manager.renderer);
    EXPECT_TRUE(shows(app::command_id::toggle_pause, app::tool_off)) << "a new document waits to be started";
    wxCommandEvent start(wxEVT_MENU, app::command_id::toggle_pause);
    frame->ProcessWindowEvent(start);
    EXPECT_TRUE(shows(app::command_id::toggle_pause, app::tool_on)) << "a running renderer offers to pause";

    // The document parameters are changed while the renderer is locked. An albedo renderer at 200
    // × 100 gives a picture small enough to fit this canvas whole.
    manager.renderer->lock();
    manager.set_document_params(
        {{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, vec2i(200, 100)}}}});
    manager.renderer->unlock({}, true);
    // What the resolution command's after-command hook does: the 1024 x 768 start needed
    // scroll bars, 200 x 100 does not.
    frame->update_scroll_bars();
    // The new resolution shows only in a later pass, so the test waits up to 30000 for the
    // picture's width to become 200.
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->picture().width == 200; }, 30000));
    wxtest::pump(300);
    // Rendering is paused so that the picture read below and the screenshot come from the same
    // pass.
    manager.renderer->pause();
    wxtest::pump(300);

    const app::canvas_picture_t picture = frame->picture();
    ASSERT_EQ(picture.height, 100);
    const wxImage shot = wxtest::screenshot();
    ASSERT_TRUE(shot.IsOk());
    const wxRect canvas = frame->canvas->GetScreenRect();
    // The picture is centred with integer division. With a canvas 980 wide, left is canvas.x + 780
    // / 2 = canvas.x + 390; if the spare width is odd, the extra pixel falls on the right.
    const int left = canvas.x + (canvas.width - 200) / 2, top = canvas.y + (canvas.height - 100) / 2;
    int wrong = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // rgb holds packed rows of 3 bytes per pixel, 200 pixels wide. For example, pixel x =
            // 5, y = 2 starts at 3 × (2 × 200 + 5) = 1215.
            const unsigned char* p = &picture.rgb[3 * (std::size_t(y) * 200 + x)];
            wrong += !near(pixel(shot, left + x, top + y), wxColour(p[0], p[1], p[2]), 2);
        }
    EXPECT_EQ(wrong, 0) << "picture pixels not at their place";
    // Around the picture the canvas keeps the window's background.
    EXPECT_TRUE(near(pixel(shot, left - 3, top + 50), frame->style.background, 2));
    EXPECT_TRUE(near(pixel(shot, left + 100, top + 103), frame->style.background, 2));
}

} // namespace
