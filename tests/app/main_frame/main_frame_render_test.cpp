// The real main window with a real renderer: commands through its entry points, passes into
// its frame buffer and canvas, the status line, render modes, quality and resolution, and
// Save Image. The first test runs the program's start-up in process: the sample model
// imported as with "-i".

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/params_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/render/preset_tables.h"
#include "app/main_frame/toolbar_tools.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"
#include "app/ui/zanto_scroll_bar.h"
#include "main_frame_test_support.h"

#include "render_api/i_renderer.h"
#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/params.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <GL/gl.h>
#include <unistd.h>

#include <boost/any.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
namespace fs = std::filesystem;

// Drives the main window with a live renderer through its handlers and simulated keys, then checks
// what reaches the renderer, the kept pass buffer, the frame buffer, the GL canvas, the toolbar,
// the status line, the undo stack and files on disk. The fixture gives each test a shown frame, a
// device, a message box handler that records every message and answers yes, and a file chooser
// that accepts the proposed path. Most tests call start_small_document first, which inits the
// frame and sets a small albedo render. Passes arrive from the render thread, so tests wait on the
// frame buffer or renderer state with wxtest::wait_until rather than checking at once.
const std::string sample_model = LUMIVEX_BIN_DIR "/../res/samples/sample_scene.obj";

// Maps a quality label to its index in app::render_qualities by exact match, the form OnQuality
// takes; an unknown label throws logic_error, so a renamed preset fails the test instead of
// silently choosing some other entry.
std::size_t quality_index(const char* label)
{
    for (std::size_t i = 0; i < app::render_qualities.size(); ++i)
        if (app::render_qualities[i].label == label)
            return i;
    throw std::logic_error(std::string("no quality preset ") + label);
}

// Returns a reference into app::render_resolutions itself, so the address handed to OnResolution
// is the table's own entry; an unknown label throws like quality_index.
const app::resolution_t& resolution_preset(const char* label)
{
    for (const app::resolution_t& r : app::render_resolutions)
        if (r.label == label)
            return r;
    throw std::logic_error(std::string("no resolution preset ") + label);
}

// Each test gets a fresh manager and frame; SetUp installs the message box and file chooser hooks,
// and TearDown puts both back.
class MainFrameRender : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        // The history and device are in place before the frame is shown; a device that cannot be
        // created ends SetUp through the assertion.
        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        // Every message box is recorded as "caption: message" and answered Yes, so tests can
        // assert that no message appeared or read the one that did; the earlier handler is kept
        // for TearDown.
        previous_handler = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            messages.push_back(caption + ": " + message);
            return int(wxYES);
        });
        // The command line's model: its import dialog is accepted as filled in.
        app::set_file_chooser([](const app::file_request_t& request) -> std::optional<wxString> {
            return request.default_folder + "/" + request.default_file;
        });
        // show_main_frame can fail with its own fatal assertions, which this wrapper carries up so
        // SetUp stops there.
        ASSERT_NO_FATAL_FAILURE(
            mwtest::show_main_frame(manager, frame, wxSize(1000, 720), wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE | wxTAB_TRAVERSAL));
        // Lets the shown window lay out and paint before a test starts.
        wxtest::pump(200);
    }
    void TearDown() override
    {
        // A test that destroys the frame itself clears manager.main_frame, so this check keeps
        // TearDown from destroying it a second time.
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        // The renderer is stopped and joined only after the frame is gone.
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        app::set_message_box_handler(previous_handler);
        // An empty chooser undoes the accept-as-proposed hook set in SetUp.
        app::set_file_chooser({});
    }

    // A new document rendering albedo at a small size, running.
    void start_small_document(int width = 64, int height = 48, bool with_model = false)
    {
        plexo::any_map command_line;
        // The model path goes in under the same key the command line's import option fills.
        if (with_model)
            command_line[app::command_line_key::import_file] = sample_model;
        frame->init(command_line);
        ASSERT_TRUE(manager.renderer);
        // The document params are swapped while the renderer is locked; unlocking with true starts
        // a fresh pass with them.
        manager.renderer->lock();
        manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_},
                                                                   {vp::_resolution_, scenix::math::vec2i(width, height)}}}});
        manager.renderer->unlock({}, true);
        // Waits until a pass has been kept and the frame buffer is already the requested width, so
        // an earlier pass at another size does not satisfy the wait; the limit is 30 s.
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->last_pass.buffer() && framebuffer_size()[0] == width; }, 30000));
    }

    std::array<int, 2> framebuffer_size()
    {
        std::lock_guard lock(frame->framebuffer_mutex);
        // Read under the frame's mutex because the render side writes the frame buffer; an empty
        // buffer reports width 0, so size waits never match on stale dimensions.
        return {frame->framebuffer.empty() ? 0 : frame->framebuffer_size[0], frame->framebuffer_size[1]};
    }
    std::vector<std::uint8_t> framebuffer_bytes()
    {
        std::lock_guard lock(frame->framebuffer_mutex);
        // Copies the frame buffer as raw bytes, 4 per element (RGBA), while the lock is held, so
        // later comparisons use a stable snapshot.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame->framebuffer.data());
        return {bytes, bytes + 4 * frame->framebuffer.size()};
    }
    // Runs `settings` as the document settings through execute_command with `flags`.
    bool run_settings(const plexo::any_map& settings, int flags)
    {
        // Wraps a single params command on document_settings in a multi command carrying `flags`,
        // and returns whatever execute_command reports.
        return frame->execute_command(app::create_multi_command(
            &manager, {app::create_params_command(&manager, manager.document_settings, settings, 0)}, flags));
    }

    // The bitmap a toolbar tool shows right now, to compare with the frame's stored on and off
    // bitmaps.
    wxBitmap shown(int id) const { return frame->toolbar->FindById(id)->GetNormalBitmap(); }

    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    std::vector<wxString> messages;
    app::message_box_handler_t previous_handler;
};

TEST_F(MainFrameRender, ImportedSampleRendersToDoneAndShowsTheKeptBufferToneMapped)
{
    frame->init({{app::command_line_key::import_file, sample_model}});
    ASSERT_TRUE(manager.renderer);
    wxCommandEvent event;
    // Both choices go through the menu handlers with an empty event; 16 spp at 256 x 256 keeps the
    // run to Done short.
    frame->OnResolution(event, &resolution_preset("256 x 256 (1:1)"));
    frame->OnQuality(event, quality_index("Very Low (16 spp)"));
    EXPECT_EQ(manager.renderer->get_quality(), 16);

    // Done means both a paused renderer and a status line ending in "Done"; on failure the current
    // status text is printed.
    ASSERT_TRUE(wxtest::wait_until(
        [&] { return manager.renderer->is_paused() && frame->GetStatusBar()->GetStatusText(0).EndsWith("Done"); }, 120000))
        << frame->GetStatusBar()->GetStatusText(0);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? wxString() : messages.front());
    // Once rendering is done, the pause tool shows its off bitmap, drawn as the resume icon in the
    // style's colour.
    EXPECT_TRUE(shown(app::command_id::toggle_pause).IsSameAs(frame->tool_bitmaps.at(app::command_id::toggle_pause)[app::tool_off]));
    EXPECT_TRUE(mwtest::shows_icon(shown(app::command_id::toggle_pause), "ResumeRendering", frame->style.icon_colour));
    // Gives the final pass time to reach the frame buffer before it is compared.
    wxtest::pump(300);

    // The frame buffer is the std::pow tone mapping of the kept buffer, within 1.
    const auto buffer = frame->last_pass.buffer();
    ASSERT_TRUE(buffer);
    std::vector<std::uint8_t> expected;
    {
        std::lock_guard lock(buffer->mutex);
        ASSERT_EQ(buffer->width, 256);
        ASSERT_EQ(buffer->height, 256);
        // The exponent is the clamped gamma over 2.2: a gamma of 2.2 gives k = 1, so a channel of
        // 0.5 at scale 1 becomes 255 * 0.5 = 127.5, stored as 127. Alpha is only clamped, never
        // tone mapped.
        const float k = std::clamp(buffer->gamma, 0.001f, 1000.0f) / 2.2f;
        for (const auto& p : buffer->pixels) {
            for (int c = 0; c < 3; ++c)
                expected.push_back(std::uint8_t(255.0f * std::clamp(std::pow(p[c] * buffer->scale[c], k), 0.0f, 1.0f)));
            expected.push_back(std::uint8_t(255.0f * std::clamp(p[3], 0.0f, 1.0f)));
        }
    }
    const auto bytes = framebuffer_bytes();
    ASSERT_EQ(bytes.size(), expected.size());
    // worst is the largest byte difference; lit counts colour bytes above 16, skipping every
    // fourth byte (alpha), to show the model actually appears.
    int worst = 0, lit = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        worst = std::max(worst, std::abs(int(bytes[i]) - int(expected[i])));
        lit += i % 4 != 3 && bytes[i] > 16;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(lit, 1000) << "the sample model shows";

    // The canvas shows those pixels, 1:1 and centred: read back with GL from the frame it just
    // drew (the display's GL copies the back buffer to the window on a swap and keeps it).
    frame->canvas->draw();
    // Client size times the content scale gives the canvas size in device pixels, the units
    // glReadPixels uses.
    const wxSize size = frame->canvas->GetClientSize() * frame->canvas->GetContentScaleFactor();
    std::vector<std::uint8_t> screen(3 * 256 * 256);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The picture is centred with integer halves, and GL counts rows from the bottom: with a
    // height of 601, y0 = 172 and the read starts at 601 - 172 - 256 = 173.
    const int x0 = (size.x - 256) / 2, y0 = (size.y - 256) / 2;
    glReadPixels(x0, size.y - y0 - 256, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, screen.data());
    int canvas_worst = 0, worst_x = 0, worst_y = 0, wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c) {
                const int shown_byte = screen[3 * ((255 - y) * 256 + x) + c]; // GL rows start at the bottom
                const int d = std::abs(shown_byte - int(expected[4 * (y * 256 + x) + c]));
                // wrong counts every byte more than 1 off, for the failure message alongside the
                // worst position.
                wrong += d > 1;
                if (d > canvas_worst) {
                    canvas_worst = d;
                    worst_x = x;
                    worst_y = y;
                }
            }
    EXPECT_LE(canvas_worst, 1) << wrong << " wrong, worst at " << worst_x << ", " << worst_y << " of the picture; canvas " << size.x << " x "
                               << size.y;
}

TEST_F(MainFrameRender, ShortcutsSwitchTheRenderModeWithoutAnUndoStep)
{
    start_small_document();
    // Back to global illumination first, so that each shortcut changes the mode.
    wxCommandEvent gi(wxEVT_MENU, app::command_id::render_gi);
    frame->OnRenderMode(gi);
    ASSERT_EQ(frame->get_renderer_type(), vp::_gi_renderer_);
    // With the stack cleared, peek_undo shows only what the shortcuts record.
    frame->command_manager->clear();

    mwtest::key_filter_t filter(manager);
    // Raising the frame and focusing the canvas routes the simulated keys to this window.
    frame->Raise();
    frame->canvas->SetFocus();
    wxtest::pump(200);
    wxUIActionSimulator keys;
    // Ctrl+2 selects albedo, checked in the menu as well; Ctrl+0 then selects direct lighting.
    keys.Char('2', wxMOD_CONTROL);
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->get_renderer_type() == vp::_albedo_renderer_; }));
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(app::command_id::render_albedo));
    EXPECT_FALSE(frame->command_manager->peek_undo()) << "a render mode is no undo step";

    keys.Char('0', wxMOD_CONTROL);
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->get_renderer_type() == vp::_dl_renderer_; }));
    // The resolution set by start_small_document survives the mode switches.
    EXPECT_EQ(manager.renderer->get_resolution(), scenix::math::vec2i(64, 48)) << "only the type changed";
    EXPECT_FALSE(frame->command_manager->peek_undo());
}

TEST_F(MainFrameRender, GainEditWithoutRestartReachesTheFrameBufferWithoutAPass)
{
    // With the model loaded, a gain change alters visible bytes instead of leaving a blank picture
    // blank.
    start_small_document(64, 48, true);
    // Paused, so any new pass would raise the count captured next.
    manager.renderer->pause();
    wxtest::pump(300);
    const std::uint64_t passes = manager.renderer->get_pass();
    const auto before = framebuffer_bytes();

    const auto started = std::chrono::steady_clock::now();
    // Only the changed entry: a tone change, which the renderer takes while it runs.
    ASSERT_TRUE(run_settings({{dk::renderer, plexo::any_map{{sp::_gain_, 0.25f}}}}, 0x0200));
    ASSERT_TRUE(wxtest::wait_until([&] { return framebuffer_bytes() != before; }, 2000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The new bytes must appear within 400 ms, with the pass count unchanged and the renderer
    // still paused: the gain is applied to the kept buffer, not by rendering again.
    EXPECT_LT(took.count(), 400);
    EXPECT_EQ(manager.renderer->get_pass(), passes) << "no new pass";
    EXPECT_TRUE(manager.renderer->is_paused());
}

TEST_F(MainFrameRender, ADoneEventFromBeforeARestartLeavesTheNewRenderRunningToItsTarget)
{
    start_small_document();
    // First the render reaches its target and pauses by itself.
    ASSERT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused(); }, 30000));
    // The target pass queues its event from the render thread; an edit handled before that
    // event restarts the render, and the event must not stop the new one.
    frame->GetEventHandler()->QueueEvent(new wxCommandEvent(app::EVT_RENDERING_DONE, 0));
    manager.renderer->lock();
    manager.renderer->unlock({}, true);
    ASSERT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused(); }, 30000));
    const auto& stats = manager.renderer->get_render_stats();
    std::lock_guard lock(stats->mutex);
    // The restarted render paused only after reaching the quality in force, so the stale event did
    // not stop it early.
    EXPECT_GE(stats->samples_per_pixel, float(manager.renderer->get_quality()));
}

TEST_F(MainFrameRender, ThrowingPassObserverLeavesTheRenderThreadRunning)
{
    // Set before the renderer starts, so the render thread sees it from its first pass.
    frame->pass_observer_fault = [] { throw std::runtime_error("observer failed"); };
    frame->init({});
    manager.renderer->lock();
    manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_},
                                                               {vp::_resolution_, scenix::math::vec2i(32, 32)}}}});
    manager.renderer->unlock({}, true);
    const std::uint64_t first = manager.renderer->get_pass();
    // The render thread keeps producing passes although the observer throws on every one.
    EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->get_pass() >= first + 5; }, 30000));
    EXPECT_FALSE(manager.renderer->is_stopped());
    EXPECT_FALSE(manager.renderer->is_paused());
    // No pass was kept, since each one threw before its buffer was stored.
    EXPECT_FALSE(frame->last_pass.buffer()) << "every pass failed before keeping its buffer";
}

TEST_F(MainFrameRender, CancelledOrUnchangedQualityRunsNoCommandAndCustomResolutionApplies)
{
    start_small_document();
    frame->command_manager->clear();
    wxCommandEvent event;
    // A new document renders at 64 spp: choosing that preset changes nothing.
    frame->OnQuality(event, quality_index("Low (64 spp)"));
    EXPECT_FALSE(frame->command_manager->peek_undo()) << "the quality in force";
    frame->OnQuality(event, quality_index("Medium (256 spp)"));
    const auto recorded = frame->command_manager->peek_undo();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(manager.renderer->get_quality(), 256);

    // Choosing the preset already in force again adds nothing to the stack; the top is still the
    // recorded command.
    frame->OnQuality(event, quality_index("Medium (256 spp)"));
    EXPECT_EQ(frame->command_manager->peek_undo().get(), recorded.get()) << "the current preset again";

    wxtest::answer_next_modal([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    // The last quality entry is Custom; cancelling its dialog records nothing.
    frame->OnQuality(event, app::render_qualities.size() - 1);
    EXPECT_EQ(frame->command_manager->peek_undo().get(), recorded.get()) << "Custom, then Cancel";

    // Fills the two text fields of the custom resolution dialog in order, width then height, and
    // accepts it; the last resolution entry is Custom.
    wxtest::answer_next_modal([](wxDialog& dialog) {
        std::vector<wxTextCtrl*> fields;
        for (wxWindow* child : dialog.GetChildren())
            if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                fields.push_back(text);
        ASSERT_EQ(fields.size(), 2u);
        fields[0]->SetValue("1000");
        fields[1]->SetValue("500");
        dialog.EndModal(wxID_OK);
    });
    frame->OnResolution(event, &app::render_resolutions.back());
    EXPECT_NE(frame->command_manager->peek_undo().get(), recorded.get());
    // The custom size must reach the frame buffer and the kept buffer, which can take up to 60 s
    // at 1000 x 500.
    ASSERT_TRUE(wxtest::wait_until([&] { return framebuffer_size() == std::array<int, 2>{1000, 500}; }, 60000));
    const auto buffer = frame->last_pass.buffer();
    std::lock_guard lock(buffer->mutex);
    EXPECT_EQ(buffer->width, 1000);
    EXPECT_EQ(buffer->height, 500);
}

TEST_F(MainFrameRender, UndoOfTheFirstMenuChoiceGivesBackTheSettingInForce)
{
    // A new document holds no quality: the renderer runs at its own default.
    start_small_document();
    const int default_quality = manager.renderer->get_quality();
    // Guards that the later choice of 1024 actually changes the quality.
    ASSERT_NE(default_quality, 1024);
    wxCommandEvent event;
    frame->OnQuality(event, quality_index("High (1024 spp)"));
    EXPECT_EQ(manager.renderer->get_quality(), 1024);
    // Undo and redo through the manager's command manager move the renderer's quality back and
    // forth.
    manager.command_manager->undo();
    EXPECT_EQ(manager.renderer->get_quality(), default_quality);
    manager.command_manager->redo();
    EXPECT_EQ(manager.renderer->get_quality(), 1024);
}

// Undo of a quality or resolution choice takes back that value only: a render mode or Fit
// Viewport chosen since stays, and the scroll bars follow the resolution undone.
TEST_F(MainFrameRender, UndoOfAQualityOrResolutionChoiceKeepsLaterViewChoices)
{
    start_small_document();
    frame->command_manager->clear();
    const int default_quality = manager.renderer->get_quality();
    wxCommandEvent event;
    // Fit Viewport counts as off when the key is absent or holds something other than a bool.
    const auto fit_viewport = [&] {
        bool fit = false;
        const auto it = manager.document_settings.find(dk::fit_viewport);
        if (it != manager.document_settings.end() && it->second.type() == typeid(bool))
            fit = boost::any_cast<bool>(it->second);
        return fit;
    };
    const auto bars_shown = [&] { return frame->horizontal_bar->IsShown() || frame->vertical_bar->IsShown(); };
    // Scroll bars are laid out before their first check, so it reflects the 64 x 48 picture.
    frame->update_scroll_bars();
    ASSERT_FALSE(fit_viewport());
    ASSERT_FALSE(bars_shown()) << "64 x 48 fits the canvas";

    // 1920 x 1080 exceeds the 1000 x 720 window, so the picture needs scroll bars.
    frame->OnResolution(event, &resolution_preset("1920 x 1080 (FullHD)"));
    EXPECT_TRUE(bars_shown()) << "a picture larger than the canvas scrolls";
    wxCommandEvent depth(wxEVT_MENU, app::command_id::render_depth);
    frame->OnRenderMode(depth);
    frame->OnUndo(event);
    EXPECT_EQ(manager.renderer->get_resolution(), scenix::math::vec2i(64, 48));
    EXPECT_EQ(frame->get_renderer_type(), vp::_depth_renderer_) << "the later render mode stays";
    EXPECT_FALSE(bars_shown()) << "the scroll bars follow the resolution undone";

    frame->OnQuality(event, quality_index("High (1024 spp)"));
    frame->OnFitViewport(event);
    ASSERT_TRUE(fit_viewport());
    frame->OnUndo(event);
    EXPECT_EQ(manager.renderer->get_quality(), default_quality);
    EXPECT_TRUE(fit_viewport()) << "the later Fit Viewport stays";
    EXPECT_EQ(frame->get_renderer_type(), vp::_depth_renderer_);
    frame->OnRedo(event);
    EXPECT_EQ(manager.renderer->get_quality(), 1024);
    EXPECT_TRUE(fit_viewport());
}

TEST_F(MainFrameRender, SaveImageAsksOnlyWithABufferAndReportsAFailedWrite)
{
    // The chooser hook counts its calls, records the folder each dialog starts in, and returns
    // whatever `answer` holds.
    int dialogs = 0;
    fs::path answer;
    std::vector<fs::path> started;
    frame->save_path_chooser = [&](wxWindow*, const wxString&, const wxString&, const wxString& folder) {
        ++dialogs;
        started.push_back(fs::path(folder.utf8_string()));
        return wxString::FromUTF8(answer.string());
    };
    wxCommandEvent event;
    // Before any render buffer exists, Save Image opens no dialog.
    frame->OnSaveImage(event);
    EXPECT_EQ(dialogs, 0) << "no render buffer yet: no dialog";

    start_small_document();
    // The folder name includes the process id, so concurrent test runs do not share it.
    const fs::path folder = fs::temp_directory_path() / ("lumivex_frame_save_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    manager.folders.paths[app::path_key::render_out] = folder / "RenderOutput";
    fs::create_directories(folder / "RenderOutput");
    // The extension is given in upper case, and the file must still be written.
    answer = folder / "picture.EXR";
    frame->OnSaveImage(event);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(fs::exists(answer));

    // A plain file named "file" makes folder/file/picture.png impossible to create, so this save
    // fails and is reported through the message handler.
    std::ofstream(folder / "file") << "x";
    answer = folder / "file" / "picture.png";
    frame->OnSaveImage(event);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], folder / "RenderOutput") << "the program's folder for rendered images";
    EXPECT_EQ(started[1], folder) << "then the folder of the last image written";
    answer = folder / "RenderOutput" / "again.png";
    frame->OnSaveImage(event);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[2], folder) << "a failed write is no folder to come back to";
    // Exactly one message, from the failed write, titled Save Image.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].StartsWith("Save Image: ")) << messages[0];
    EXPECT_TRUE(frame->IsShown());
    // The window stays and the renderer goes on producing passes after the failed save.
    EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->get_pass() > 0; }));
    fs::remove_all(folder);
}

TEST_F(MainFrameRender, TitleChangesOnlyWithTheFirstCommand)
{
    start_small_document();
    // A known project path with modified cleared, so the title shows the first command's effect.
    frame->project_path = "/projects/scene.lxp";
    frame->modified = false;
    // Empty settings with flags 0 still mark the project modified and put the asterisk in the
    // title.
    ASSERT_TRUE(run_settings({}, 0));
    EXPECT_TRUE(frame->modified) << "flags 0 still modify";
    EXPECT_EQ(frame->GetTitle(), "Lumivex - scene.lxp*");
    // A title set by hand survives the second command, which finds the project already modified.
    frame->SetTitle("kept");
    ASSERT_TRUE(run_settings({}, 0));
    EXPECT_EQ(frame->GetTitle(), "kept");
}

} // namespace

TEST_F(MainFrameRender, AWindowThatGoesDuringAPassOutlivesThatPass)
{
    // A pass reaching the observer holds it for a while; the window is destroyed meanwhile.
    // Its destruction must wait for that pass, or the render thread would go on working on
    // a window that is gone.
    struct pass_state_t {
        std::atomic<bool> armed{false};
        std::atomic<bool> entered{false};
        std::atomic<bool> finished{false};
    };
    // The shared_ptr keeps the flags alive for the observer, which runs on the render thread, as
    // long as either side holds it.
    const auto state = std::make_shared<pass_state_t>();
    frame->pass_observer_fault = [state] {
        // Only the first pass after arming sleeps; exchange makes entered true once, so later
        // passes return at once.
        if (!state->armed || state->entered.exchange(true))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state->finished = true;
    };
    start_small_document();
    // Armed after start_small_document so its passes run through; the restart then provides the
    // pass that blocks.
    state->armed = true;
    manager.renderer->lock();
    manager.renderer->unlock({}, true); // a fresh pass, whether or not the last one ended the render
    ASSERT_TRUE(wxtest::wait_until([&] { return state->entered.load(); }, 30000));
    // The frame is destroyed while that observer is still sleeping; the manager's pointer is
    // cleared so TearDown does not destroy it again.
    wxtest::destroy_now(frame);
    manager.main_frame = nullptr;
    // finished already true proves destroy_now waited for the running observer to return.
    EXPECT_TRUE(state->finished) << "the window went while its pass observer was still running";
    wxtest::pump(300); // passes copied out before the window went find it gone, harmlessly
    // The renderer is not stopped when the window goes away.
    EXPECT_FALSE(manager.renderer->is_stopped());
}
