// New, Open, Save and Save As, the recent projects, closing with unsaved changes, the
// command line's project and model, the scene export, the view toggles, the side windows
// and the online help, on the real main window with the build's render device. Boxes and
// file dialogs are answered through their seams; the window titles are read from the X
// server as the desktop shows them.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/settings_files.h"
#include "app/core/assets/model_import.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/params_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/document/project_paths.h"
#include "app/core/jobs/message_box.h"
#include "app/outliner/outliner.h"
#include "app/outliner/selection_manager.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"
#include "main_frame_test_support.h"

#include "render_api/i_renderer.h"
#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/lookup.h"
#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/write_scenix.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <boost/crc.hpp>
#include <boost/filesystem.hpp>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;

// A cube of side 2 in OBJ text: eight corners at ±1 and six quad faces, indexing the vertices from
// 1.
const char* const cube_obj = "o Cube\nv -1 -1 -1\nv 1 -1 -1\nv -1 1 -1\nv 1 1 -1\nv -1 -1 1\nv 1 -1 1\nv -1 1 1\nv 1 1 1\n"
                             "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";

// Creates any missing parent folders, then writes the bytes unchanged in binary mode.
void write_file(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file.string(), std::ios::binary) << bytes;
}

// Reads the whole file; one that cannot be opened yields an empty string.
std::string read_file(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A saved project whose reader quotes a damaged byte of it: the first "scenix.vec2i" tag
// begins with 0xff, and the property-map record around it ("PXAM", version, reserved bits,
// 64-bit length, data, CRC-32, little-endian) has its checksum made anew, so that the reader
// gets as far as the tag. Empty when the project holds no such tag.
std::string with_damaged_tag(std::string bytes)
{
    // The last "PXAM" before the tag marks the record holding it; npos carries through when either
    // one is missing.
    const std::size_t tag = bytes.find("scenix.vec2i");
    const std::size_t record = tag == std::string::npos ? tag : bytes.rfind("PXAM", tag);
    if (record == std::string::npos)
        return {};
    bytes[tag] = '\xff';
    std::uint64_t size = 0;
    // The record's 64-bit length sits 8 bytes in and its data starts at 16. For a length of 100,
    // the CRC-32 of bytes 16 to 115 is written at bytes 116 to 119 of the record.
    std::memcpy(&size, bytes.data() + record + 8, sizeof size);
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data() + record + 16, size);
    const std::uint32_t sum = crc.checksum();
    std::memcpy(bytes.data() + record + 16 + size, &sum, sizeof sum);
    return bytes;
}

// Runs the command through popen and collects its standard output in 4 KB chunks; if popen fails
// the result is empty.
std::string command_output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            out.append(chunk, n);
        ::pclose(pipe);
    }
    return out;
}

// The X ids ("0x...") of this process's windows titled exactly `title`, as the desktop
// reads the title; other programs on the display do not count.
std::vector<std::string> x_windows_titled(const wxString& title)
{
    // Anchors the title with ^ and $ and escapes regex metacharacters, so only an exact title
    // matches. For example, "Lumivex - a.lxp*" becomes ^Lumivex - a\.lxp\*$.
    std::string pattern = "^";
    for (const char c : title.utf8_string()) {
        if (std::string("\\.^$|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    pattern += '$';
    // The search is limited to this process's id, and xdotool's error output is discarded.
    const std::string found =
        command_output("xdotool search --all --pid " + std::to_string(::getpid()) + " --name '" + pattern + "' 2>/dev/null");
    std::vector<std::string> ids;
    std::istringstream lines(found);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) {
            char hex[32];
            // xdotool prints decimal ids, which are rewritten in hex; for example, 62914563
            // becomes 0x3c00003.
            std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(line));
            ids.push_back(hex);
        }
    return ids;
}

bool x_shows_title(const wxString& title)
{
    return !x_windows_titled(title).empty();
}

// A set, so two graphs compare by which paths they hold, whatever their node order.
std::set<scenix::path_t> paths_of(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    std::set<scenix::path_t> paths;
    for (const auto& node : *graph->get_path_nodes())
        paths.insert(node->get_path());
    return paths;
}

bool has_node_named(const plexo::iptr<scenix::i_scenix_t>& graph, const std::string& name)
{
    for (const auto& node : *graph->get_path_nodes()) {
        std::string text;
        if (app::try_get_param(node->get_params(), sp::_name_, text) && text == name)
            return true;
    }
    return false;
}

struct box_t {
    wxString message;
    wxString caption;
    long style;
};

// Each test gets a fresh temporary folder holding a regular file "plain" and a settings folder.
// Message boxes take their answers from answers, and OK when it is empty. File dialogs take theirs
// from files, where nullopt means Cancel, and an unqueued dialog fails the test. Every request is
// recorded.
class MainFrameProject : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        // A unique folder per test, so runs cannot see each other's files.
        folder = fs::temp_directory_path() / fs::unique_path("lumivex_project_%%%%-%%%%");
        fs::create_directories(folder);
        // A regular file: nothing can be written below it, whoever runs the test.
        write_file(folder / "plain", "not a folder");
        res = fs::canonical(fs::path(LUMIVEX_BIN_DIR) / ".." / "res");
        manager.history = std::make_shared<app::recent_files_t>();
        // The program's only base folder is the built resources.
        manager.folders.base_folders = {res};
        manager.folders.paths[app::path_key::settings] = folder / "Settings";
        fs::create_directories(folder / "Settings");
        app::add_default_settings(manager.settings, manager.version);
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        previous_boxes = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long style) {
            boxes.push_back({message, caption, style});
            if (answers.empty())
                return int(wxOK);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // Each request is recorded before it is answered, so tests can check its message,
        // wildcard, style and default folder.
        app::set_file_chooser([this](const app::file_request_t& request) -> std::optional<wxString> {
            requests.push_back(request);
            if (files.empty()) {
                ADD_FAILURE() << "unexpected file dialog \"" << request.message << "\"";
                return std::nullopt;
            }
            const std::optional<fs::path> answer = files.front();
            files.pop_front();
            if (!answer)
                return std::nullopt;
            return wxString::FromUTF8(answer->string());
        });
        make_frame();
    }
    void TearDown() override
    {
        // The chooser is reset and the previous box handler restored before the windows go.
        app::set_file_chooser({});
        app::set_message_box_handler(std::move(previous_boxes));
        // Every main window reads the manager as it goes: a second one a test made, and one
        // it closed (deleted at the next idle time), go before the manager too.
        std::vector<wxWindow*> frames;
        // The main windows are collected first and destroyed afterwards, so that wxTopLevelWindows
        // does not change while it is walked.
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<app::MainFrame*>(window))
                frames.push_back(window);
        for (wxWindow* window : frames)
            wxtest::destroy_now(window);
        // Lets pending deletions run before the renderer is stopped.
        wxtest::pump(50);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        boost::system::error_code ec;
        // Gives "locked" back its write permission so remove_all can empty it; the error code
        // absorbs failures such as "locked" not existing.
        fs::permissions(folder / "locked", fs::owner_all, ec);
        fs::remove_all(folder, ec);
    }

    void make_frame()
    {
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(900, 650)));
    }

    void send(int id)
    {
        // The menu event is processed at once through the frame's own handlers, as a menu choice
        // would be.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    // A command through the window's entry point, as any edit makes one: the project is
    // then modified.
    void edit()
    {
        // Flips fit_viewport, so every call is a real change. It goes through execute_command,
        // which the toggle sent by ViewToggles does not, so the project becomes modified.
        bool fit = false;
        app::try_get_param(manager.document_settings, dk::fit_viewport, fit);
        ASSERT_TRUE(frame->execute_command(app::create_multi_command(
            &manager, {app::create_params_command(&manager, manager.document_settings, {{dk::fit_viewport, !fit}}, 0)}, 0)));
    }

    // The document renders a small albedo picture, running: its quality target is out of
    // reach, so the render never ends (and pauses) by itself during a test. Passes are held
    // to about a hundred a second, so a tiny picture does not flood the window with repaints.
    void render_small()
    {
        // The observer hook runs on every pass; sleeping 10 ms in it sets the pace.
        frame->pass_observer_fault = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
        manager.renderer->lock();
        // A quality target of 1 << 30 (1073741824) passes is beyond any test's length.
        manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_},
                                                                   {vp::_resolution_, scenix::math::vec2i(32, 24)},
                                                                   {vp::_quality_, 1 << 30}}}});
        manager.renderer->unlock({}, true);
        // The 32-wide picture shows that the new renderer settings reached the frame buffer.
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->picture().width == 32; }, 30000));
    }

    // Save As with the dialog answering `path`.
    void save_as(const fs::path& path)
    {
        // Queues the dialog's answer before the command that opens the dialog.
        files.push_back(path);
        send(wxID_SAVEAS);
    }

    bool renders_on()
    {
        // More than one pass beyond now is required, so that a pass already under way does not
        // count on its own.
        const std::uint64_t pass = manager.renderer->get_pass();
        return wxtest::wait_until([&] { return manager.renderer->get_pass() > pass + 1; }, 20000);
    }

    fs::path folder;
    fs::path res;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    std::vector<box_t> boxes;
    std::deque<int> answers;
    std::vector<app::file_request_t> requests;
    std::deque<std::optional<fs::path>> files;
    app::message_box_handler_t previous_boxes;
};

TEST_F(MainFrameProject, TheTitleNamesTheSavedProjectAndStarsItsChanges)
{
    frame->init({});
    // Window titles are read from the X server, so they are polled until the desktop shows them.
    EXPECT_TRUE(wxtest::wait_until([&] { return x_shows_title("Lumivex - untitled"); }));
    edit();
    EXPECT_TRUE(frame->modified);
    wxtest::pump(200);
    // The title is checked again after 200 ms of events, to show that no star was added.
    EXPECT_TRUE(x_shows_title("Lumivex - untitled")) << "an untitled project has no name to star";

    save_as(folder / "a"); // typed without extension
    // Exactly one file dialog ran, with the project wildcard, a save style and an overwrite
    // prompt.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message, "Save project as...");
    EXPECT_EQ(requests[0].wildcard, "Lumivex files (*.lxp)|*.lxp;*.LXP");
    EXPECT_EQ(requests[0].style & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // ".lxp" is appended; no file named just "a" is written.
    EXPECT_TRUE(fs::is_regular_file(folder / "a.lxp"));
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_EQ(frame->project_path, wxString::FromUTF8((folder / "a.lxp").string()));
    EXPECT_FALSE(frame->modified);
    EXPECT_TRUE(wxtest::wait_until([&] { return x_shows_title("Lumivex - a.lxp"); }));
    EXPECT_TRUE(boxes.empty());

    edit();
    // After a change to a saved project, the title ends in "*".
    EXPECT_TRUE(wxtest::wait_until([&] { return x_shows_title("Lumivex - a.lxp*"); }));

    // A bare name whose project exists is asked about, as the dialog asks for names it sees.
    const std::string saved = read_file(folder / "a.lxp");
    // No is the answer to the overwrite question, so the file keeps its earlier bytes and the
    // project stays modified.
    answers.push_back(wxNO);
    save_as(folder / "a");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].message.StartsWith("a.lxp already exists.")) << boxes[0].message;
    EXPECT_EQ(read_file(folder / "a.lxp"), saved);
    EXPECT_TRUE(frame->modified);
}

TEST_F(MainFrameProject, NewLeavesThePausedRendererUnmodifiedAndItsFirstPassIsShown)
{
    frame->init({});
    render_small();
    edit();
    // No declines saving the changes before New.
    answers.push_back(wxNO);
    send(wxID_NEW);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "Project modified, save changes?");
    EXPECT_EQ(boxes[0].caption, "Lumivex");
    // The question offers Yes, No and Cancel.
    EXPECT_EQ(boxes[0].style & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
    // After New the renderer is paused, the undo stack is empty, and neither the old picture nor
    // its pass statistics remain.
    EXPECT_TRUE(manager.renderer->is_paused());
    EXPECT_FALSE(frame->modified);
    EXPECT_TRUE(frame->project_path.empty());
    EXPECT_EQ(frame->GetTitle(), "Lumivex - untitled");
    EXPECT_FALSE(manager.command_manager->peek_undo()) << "the old document's steps are gone";
    wxtest::pump(500);
    EXPECT_EQ(frame->picture().width, 0) << "nothing of the old document is shown";
    EXPECT_FALSE(frame->last_pass.stats()) << "nor counted";

    // Resuming shows that the new document's renderer feeds the frame buffer.
    send(app::command_id::toggle_pause);
    EXPECT_FALSE(manager.renderer->is_paused());
    EXPECT_TRUE(wxtest::wait_until([&] { return frame->picture().width > 0; }, 60000))
        << "the new renderer's passes reach the frame buffer";

    // Without changes nothing is asked.
    boxes.clear();
    // An unmodified document is replaced without any question.
    send(wxID_NEW);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFrameProject, SavingPausesARunningRenderOnlyForTheWrite)
{
    frame->init({});
    render_small();
    // The first save goes to a.lxp while the render runs.
    save_as(folder / "a.lxp");
    EXPECT_FALSE(manager.renderer->is_paused()) << "rendering goes on after the save";
    EXPECT_TRUE(renders_on());

    // A write that fails shows the pause it ran in: the renderer stays paused.
    edit();
    // The save fails because "plain" is a regular file, and the renderer stays paused.
    save_as(folder / "plain" / "b.lxp");
    EXPECT_TRUE(manager.renderer->is_paused());

    // A renderer paused before stays paused after a good save.
    send(wxID_SAVE);
    EXPECT_TRUE(manager.renderer->is_paused());
    EXPECT_FALSE(frame->modified);
    EXPECT_EQ(manager.history->files().front(), wxString::FromUTF8((folder / "a.lxp").string()));
}

TEST_F(MainFrameProject, SaveAsWhereNothingCanBeWrittenKeepsTheProjectAsItWas)
{
    frame->init({});
    render_small();
    save_as(folder / "a.lxp");
    const std::string saved = read_file(folder / "a.lxp");
    // A folder without write permission stops only users other than root; a path below a
    // regular file stops everyone.
    std::vector<fs::path> targets{folder / "plain" / "b.lxp"};
    if (::geteuid() != 0) {
        fs::create_directories(folder / "locked");
        // Read and execute only: no file can be created inside it.
        fs::permissions(folder / "locked", fs::owner_read | fs::owner_exe);
        targets.push_back(folder / "locked" / "b.lxp");
    }
    for (const fs::path& target : targets) {
        boxes.clear();
        // Each round resumes the renderer, so the paused state checked afterwards comes from this
        // save.
        manager.renderer->resume();
        edit();
        save_as(target);
        ASSERT_EQ(boxes.size(), 1u) << target;
        EXPECT_EQ(boxes[0].caption, "Can't save file");
        EXPECT_TRUE(boxes[0].message.StartsWith("Error: ")) << boxes[0].message;
        EXPECT_GT(boxes[0].message.length(), 7u) << "the reason follows";
        // The message ends with a blank line followed by the target path.
        EXPECT_TRUE(boxes[0].message.EndsWith("\n\n" + wxString::FromUTF8(target.string()))) << "names the file: " << boxes[0].message;
        EXPECT_EQ(frame->project_path, wxString::FromUTF8((folder / "a.lxp").string()));
        EXPECT_TRUE(frame->modified);
        EXPECT_EQ(frame->GetTitle(), "Lumivex - a.lxp*");
        EXPECT_TRUE(manager.renderer->is_paused());
        EXPECT_FALSE(fs::exists(target));
        // Only the earlier successful save is in the recent files.
        EXPECT_EQ(manager.history->files().size(), 1u) << "the failed name is not remembered";
        EXPECT_EQ(read_file(folder / "a.lxp"), saved);
    }
    EXPECT_TRUE(wxtest::wait_until([&] { return x_shows_title("Lumivex - a.lxp*"); }));
}

TEST_F(MainFrameProject, AFileThatCannotBeOpenedIsReportedDroppedAndTheDocumentGoesOn)
{
    // Plain text, plus a file of eight fixed bytes followed by text that is not a scene.
    write_file(folder / "text.lxp", "just some text, no project");
    write_file(folder / "cut.lxp", std::string("lxp\0\0\x0d\x04\0", 8) + "the rest is not a scene");
    frame->init({});
    // A real project is saved, then its first vec2i tag is damaged and the file rewritten.
    ASSERT_TRUE(frame->save_project(folder / "damaged.lxp"));
    const std::string damaged = with_damaged_tag(read_file(folder / "damaged.lxp"));
    ASSERT_FALSE(damaged.empty());
    write_file(folder / "damaged.lxp", damaged);
    // Drops the recent-files entry the save just added, so each case starts with an empty history.
    manager.history->remove_file(0);
    // Messages show the folder with a trailing slash before the file name.
    const wxString shown_folder = wxString::FromUTF8(folder.string()) + "/";
    struct case_t {
        fs::path file;
        wxString caption;
        wxString message; // its start, before the file
        wxString shown_file;
    };
    const std::vector<case_t> cases = {
        {folder / "text.lxp", "Unrecognized file format", "Error", "text.lxp"},
        {folder / "missing.lxp", "Can't open file", "Error: Can't open file!", "missing.lxp"},
        {folder / "missing\xe9.lxp", "Can't open file", "Error: Can't open file!", L"missing\uFFFD.lxp"},
        {folder / "cut.lxp", "Can't open file", "Error: ", "cut.lxp"},
        {folder / "damaged.lxp", "Can't open file", L"Error: invalid any_map data: value type \"\uFFFDcenix.vec2i\" is not registered",
         "damaged.lxp"},
    };
    render_small();
    // Every case runs once with the renderer running and once paused.
    for (const bool running : {true, false}) {
        for (const case_t& c : cases) {
            if (running)
                manager.renderer->resume();
            else
                manager.renderer->pause();
            wxtest::pump(100);
            const auto graph = manager.scene_graph;
            // The file is put in the recent files first, so the test can check that a failed open
            // removes it from both the list and the menu.
            manager.history->add_file(wxString::FromUTF8(c.file.string()));
            frame->update_recent_files_menu();
            boxes.clear();
            EXPECT_FALSE(frame->open_project(c.file));
            ASSERT_EQ(boxes.size(), 1u) << c.file;
            EXPECT_EQ(boxes[0].caption, c.caption) << c.file;
            EXPECT_TRUE(boxes[0].message.StartsWith(c.message)) << boxes[0].message;
            EXPECT_TRUE(boxes[0].message.EndsWith("\n\n" + shown_folder + c.shown_file)) << "names the file: " << boxes[0].message;
            if (c.caption == "Unrecognized file format") {
                EXPECT_EQ(boxes[0].message, "Error\n\n" + shown_folder + c.shown_file);
            }
            EXPECT_TRUE(manager.history->files().empty()) << "gone from Open Recent: " << c.file;
            EXPECT_EQ(frame->recent_files_menu->GetMenuItemCount(), 0u);
            // The same graph object is still the document after the failed open.
            EXPECT_EQ(manager.scene_graph, graph) << "the document stays";
            EXPECT_EQ(manager.renderer->is_paused(), !running) << c.file;
            // A running renderer keeps producing passes; a paused one shows its last 32-wide
            // picture again.
            if (running)
                EXPECT_TRUE(renders_on()) << "the renderer was unlocked and runs on: " << c.file;
            else
                EXPECT_TRUE(wxtest::wait_until([&] { return frame->picture().width == 32; }))
                    << "the last picture is shown again: " << c.file;
        }
    }
}

TEST_F(MainFrameProject, OpeningAProjectRunsItAndAsksFirstAboutChanges)
{
    frame->init({});
    render_small();
    // Saves a.lxp, then starts a new document, which asks nothing because it is unmodified, and
    // edits it.
    save_as(folder / "a.lxp");
    send(wxID_NEW);
    edit();

    // Cancel keeps the document and asks for no file.
    answers.push_back(wxCANCEL);
    send(wxID_OPEN);
    EXPECT_TRUE(requests.size() == 1u) << "no open dialog after Cancel";
    EXPECT_TRUE(frame->project_path.empty());

    // No, then a.lxp from the dialog.
    answers.push_back(wxNO);
    files.push_back(folder / "a.lxp");
    send(wxID_OPEN);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].message, "Open project");
    EXPECT_EQ(requests[1].wildcard, "Lumivex files (*.lxp)|*.lxp;*.LXP");
    EXPECT_TRUE(requests[1].style & wxFD_OPEN);
    EXPECT_EQ(frame->project_path, wxString::FromUTF8((folder / "a.lxp").string()));
    EXPECT_FALSE(frame->modified);
    // The opened project runs at once with its own renderer settings.
    EXPECT_FALSE(manager.renderer->is_paused()) << "an opened project renders at once";
    EXPECT_TRUE(wxtest::wait_until([&] { return frame->picture().width == 32; }, 30000))
        << "the project's own renderer settings, its passes in the frame buffer";
    EXPECT_EQ(frame->GetTitle(), "Lumivex - a.lxp");
}

TEST_F(MainFrameProject, RecentProjectsSurviveARestartAndOpenFromTheMenu)
{
    frame->init({});
    // Each Save As puts its file at the front of the recent files.
    for (const char* name : {"a.lxp", "b.lxp", "c.lxp"})
        save_as(folder / name);
    send(wxID_EXIT); // nothing changed since the last save: no question
    wxtest::pump(100);
    EXPECT_TRUE(boxes.empty());
    // With no question asked, Exit closes the window, and the manager's main_frame becomes null.
    ASSERT_EQ(manager.main_frame, nullptr) << "File > Exit closed the window";
    // on_exit writes the recent files to history.bin in the settings folder.
    manager.on_exit();
    const std::string history = read_file(folder / "Settings" / "history.bin");
    for (const char* name : {"a.lxp", "b.lxp", "c.lxp"})
        EXPECT_NE(history.find((folder / name).string()), std::string::npos) << history;

    // The next start.
    manager.history = std::make_shared<app::recent_files_t>();
    manager.load_history();
    // The new window builds its Open Recent menu from the loaded list.
    make_frame();
    ASSERT_EQ(frame->recent_files_menu->GetMenuItemCount(), 3u);
    // Newest first: c, b, a.
    const char* const order[] = {"c.lxp", "b.lxp", "a.lxp"};
    for (std::size_t i = 0; i < 3; ++i) {
        const wxMenuItem* item = frame->recent_files_menu->FindItemByPosition(i);
        // Ids run from wxID_FILE1 upward, and labels read "&1 path", "&2 path" and so on.
        EXPECT_EQ(item->GetId(), wxID_FILE1 + int(i));
        EXPECT_EQ(item->GetItemLabel(), wxString::Format("&%zu %s", i + 1, (folder / order[i]).string()));
    }
    // Menu 0 is File; the item that holds the recent-files submenu must be enabled.
    for (wxMenuItem* item : frame->GetMenuBar()->GetMenu(0)->GetMenuItems()) {
        if (item->GetSubMenu() == frame->recent_files_menu) {
            EXPECT_TRUE(item->IsEnabled()) << "Open Recent is offered";
        }
    }

    frame->init({});
    edit();
    answers.push_back(wxCANCEL);
    // wxID_FILE3 is the third entry, a.lxp; Cancel at the question opens nothing.
    send(wxID_FILE3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "Project modified, save changes?");
    EXPECT_TRUE(frame->project_path.empty()) << "Cancel opens nothing";

    answers.push_back(wxNO);
    // After No, a.lxp opens and moves to the top of the list.
    send(wxID_FILE3);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(frame->project_path, wxString::FromUTF8((folder / "a.lxp").string())) << "the third entry";
    EXPECT_EQ(frame->recent_files_menu->FindItemByPosition(0)->GetItemLabel(),
              wxString::Format("&1 %s", (folder / "a.lxp").string()));
}

// What a close does with unsaved changes, through the close button and through File > Exit.
TEST_F(MainFrameProject, ClosingWithChangesAsksAndOnlyNoOrASavedProjectLetsTheWindowGo)
{
    // Each case pairs the answer to the save question with the Save As answer, used only for an
    // untitled project, and says whether the window should close.
    struct case_t {
        const char* name;
        std::vector<int> answers;
        std::optional<fs::path> save_path; // the Save As dialog's answer, untitled only
        bool saved_before;
        bool closes;
    };
    const std::vector<case_t> cases = {
        {"No", {wxNO}, std::nullopt, true, true},
        {"Cancel", {wxCANCEL}, std::nullopt, true, false},
        {"Yes, untitled, the save fails", {wxYES}, folder / "plain" / "x.lxp", false, false},
        {"Yes, untitled, Save As cancelled", {wxYES}, std::optional<fs::path>(), false, false},
        {"Yes, saved project", {wxYES}, std::nullopt, true, true},
    };
    for (const bool through_exit : {false, true}) {
        for (const case_t& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (through_exit ? " (File > Exit)" : " (close button)"));
            // A case that closed the window leaves none, so a new one is made.
            if (!manager.main_frame)
                make_frame();
            frame->init({});
            render_small();
            const fs::path project = folder / "p.lxp";
            if (c.saved_before)
                save_as(project);
            const std::string bytes = fs::exists(project) ? read_file(project) : std::string();
            edit();
            boxes.clear();
            answers.assign(c.answers.begin(), c.answers.end());
            // An untitled project's Yes opens Save As; nullopt cancels it, and a path below
            // "plain" makes the write fail.
            if (!c.saved_before)
                files.push_back(c.save_path);
            if (through_exit)
                send(wxID_EXIT);
            else
                frame->Close(false);
            wxtest::pump(100);
            ASSERT_GE(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].message, "Project modified, save changes?");
            // Every queued Save As answer was used.
            EXPECT_TRUE(files.empty());
            if (c.closes) {
                EXPECT_EQ(manager.main_frame, nullptr);
                // A closing window leaves the renderer stopped.
                EXPECT_TRUE(manager.renderer->is_stopped());
            } else {
                ASSERT_EQ(manager.main_frame, frame);
                EXPECT_TRUE(frame->IsShown());
                EXPECT_TRUE(frame->modified);
            }
            if (std::string(c.name) == "Cancel") {
                EXPECT_TRUE(renders_on()) << "the renderer runs on";
            }
            if (std::string(c.name) == "No") {
                EXPECT_EQ(read_file(project), bytes) << "nothing on disk changed";
            }
            if (std::string(c.name) == "Yes, saved project") {
                EXPECT_NE(read_file(project), bytes) << "the changes were saved";
            }
            EXPECT_FALSE(fs::exists(folder / "plain" / "x.lxp"));
            // Clears the flag on a window that stayed open, so this case's change does not carry
            // into the next.
            if (manager.main_frame)
                frame->modified = false;
        }
    }
    // A close that cannot be refused asks nothing.
    if (!manager.main_frame)
        make_frame();
    frame->init({});
    edit();
    boxes.clear();
    // A forced close cannot be refused, so nothing is asked even with changes.
    frame->Close(true);
    wxtest::pump(100);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(manager.main_frame, nullptr);
}

TEST_F(MainFrameProject, ACommandLineProjectOpensThenItsModelIsImportedIntoIt)
{
    frame->init({});
    const auto graph = manager.scene_graph;
    manager.renderer->lock();
    // A named group is added under the renderer lock, so the test can tell the project's own nodes
    // apart after reopening.
    graph->add_path_nodes({scenix::create_transform_path_node(graph, graph->get_root_path(),
                                                              {{sp::_name_, std::string("Kept Group")}}, {}, 1, 0, 0)});
    manager.renderer->unlock({}, false);
    save_as(folder / "a.lxp");
    write_file(folder / "models" / "cube.obj", cube_obj);

    // As start-up hands them over: UTF-8 paths, the project first.
    app::set_file_chooser([this](const app::file_request_t& request) -> std::optional<wxString> {
        requests.push_back(request);
        return request.default_folder + "/" + request.default_file; // accepted as filled in
    });
    // A second main window, started from the command line in the following lines.
    make_frame();
    manager.command_line = {{app::command_line_key::project, (folder / "a.lxp").string()},
                            {app::command_line_key::import_file, (folder / "models" / "cube.obj").string()}};
    // Whatever modal dialog opens next is answered by an empty handler.
    wxtest::answer_next_modal([](wxDialog&) {});
    frame->init(manager.command_line);
    EXPECT_EQ(frame->project_path, wxString::FromUTF8((folder / "a.lxp").string()));
    ASSERT_EQ(requests.size(), 1u) << "only the earlier Save As: the named model needs no dialog";
    EXPECT_TRUE(has_node_named(manager.scene_graph, "Kept Group")) << "the project's own nodes";
    const auto model = app::find_model_asset(manager.scene_graph);
    ASSERT_TRUE(model) << "the model joined the project";
    // The imported model brings at least two nodes into the scene.
    EXPECT_GE(app::model_asset_path_nodes(manager.scene_graph, model).size(), 2u);
    EXPECT_TRUE(frame->modified) << "the import is a change of the opened project";
    EXPECT_FALSE(manager.renderer->is_paused());
}

// A new user's dialogs open in the folders the program made for projects, never in the
// program's own resources; afterwards each kind of file starts where the last one was taken
// from, also in the next run (the settings keep it), until that folder is gone.
TEST_F(MainFrameProject, FileDialogsStartInTheProgramsFoldersThenWhereTheLastFileWas)
{
    frame->init({});
    const fs::path projects = folder / "Lumivex" / "Projects";
    fs::create_directories(projects);
    // The program's projects folder, which the first dialogs must offer.
    manager.folders.paths[app::path_key::projects] = projects;
    write_file(folder / "models" / "cube.obj", cube_obj);
    // The default folder of the most recent file request.
    const auto last_request = [this] { return fs::path(requests.back().default_folder.utf8_string()); };

    // Open, Save As and Import, each cancelled, all start in the projects folder.
    const struct {
        int command;
        const char* message;
    } dialogs[] = {{wxID_OPEN, "Open project"}, {wxID_SAVEAS, "Save project as..."}, {app::command_id::import_model, "Import model"}};
    for (const auto& d : dialogs) {
        files.push_back(std::nullopt); // cancelled
        send(d.command);
        ASSERT_EQ(requests.back().message, wxString(d.message));
        EXPECT_EQ(last_request(), projects) << d.message;
    }

    // A model taken from folder/models, then a project saved to folder/work.
    files.push_back(folder / "models" / "cube.obj");
    wxtest::answer_next_modal([](wxDialog&) {});
    send(app::command_id::import_model);
    ASSERT_TRUE(app::find_model_asset(manager.scene_graph));
    fs::create_directories(folder / "work");
    save_as(folder / "work" / "a.lxp");
    ASSERT_TRUE(fs::exists(folder / "work" / "a.lxp"));
    // The Save As request was made before the save, so it still started in the projects folder.
    EXPECT_EQ(last_request(), projects);
    send(wxID_NEW);

    // The next run reads the settings as this one wrote them.
    ASSERT_TRUE(app::write_settings_file(folder / "Settings" / "settings.bin", manager.settings));
    manager.settings = app::read_settings_file(folder / "Settings" / "settings.bin");
    files.push_back(std::nullopt);
    send(wxID_OPEN);
    // Open starts where the last project was saved, and Import starts where the last model came
    // from.
    EXPECT_EQ(last_request(), folder / "work") << "where the last project was saved";
    files.push_back(std::nullopt);
    send(app::command_id::import_model);
    EXPECT_EQ(last_request(), folder / "models") << "where the last model came from";

    // Once work is removed, Open falls back to the projects folder.
    fs::remove_all(folder / "work");
    files.push_back(std::nullopt);
    send(wxID_OPEN);
    EXPECT_EQ(last_request(), projects) << "a folder that is gone is not offered";
}

TEST_F(MainFrameProject, CtrlShiftRExportsTheSceneGraphAndReportsAFailedWrite)
{
    const mwtest::key_filter_t filter(manager);
    frame->init({});
    // Raises the window and focuses the canvas so the simulated keys reach this window.
    frame->Raise();
    frame->canvas->SetFocus();
    wxtest::pump(200);
    wxUIActionSimulator keys;
    const auto press = [&] {
        keys.Char('r', wxMOD_CONTROL | wxMOD_SHIFT);
        wxtest::pump(300);
    };

    files.push_back(std::nullopt); // Cancel
    press();
    ASSERT_EQ(requests.size(), 1u) << "the shortcut opens the export dialog";
    EXPECT_EQ(requests[0].message, "Export SCENIX as...");
    EXPECT_EQ(requests[0].wildcard, "Lumivex files (*.scenix)|*.scenix;*.SCENIX");
    EXPECT_EQ(requests[0].style & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Only "plain" and "Settings" are in the folder, so Cancel wrote nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "Cancel writes nothing";

    files.push_back(folder / "scene"); // typed without extension
    press();
    ASSERT_TRUE(fs::exists(folder / "scene.scenix"));
    // Read back, the export holds the same set of node paths as the document.
    const auto read = scenix::read_scenix(std::filesystem::path((folder / "scene.scenix").native()), nullptr);
    EXPECT_EQ(paths_of(read), paths_of(manager.scene_graph));

    // A path below a regular file cannot be written, so a box names the file and the window stays.
    files.push_back(folder / "plain" / "x.scenix");
    press();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Can't export file");
    EXPECT_TRUE(boxes[0].message.StartsWith("Error: ")) << boxes[0].message;
    EXPECT_TRUE(boxes[0].message.EndsWith("\n\n" + wxString::FromUTF8((folder / "plain" / "x.scenix").string()))) << boxes[0].message;
    EXPECT_EQ(manager.main_frame, frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(files.empty());
}

TEST_F(MainFrameProject, ViewTogglesFlipTheirSettingAndRecordNothing)
{
    frame->init({});
    const auto fit = [&] {
        bool on = false;
        app::try_get_param(manager.document_settings, dk::fit_viewport, on);
        return on;
    };
    const bool before = fit();
    // Sent twice, the toggle flips the setting and restores it, with no undo step and no
    // modification. This differs from edit(), which goes through execute_command.
    send(app::command_id::fit_viewport);
    EXPECT_NE(fit(), before);
    send(app::command_id::fit_viewport);
    EXPECT_EQ(fit(), before);
    EXPECT_FALSE(manager.command_manager->peek_undo()) << "no undo step";
    EXPECT_FALSE(frame->modified);

    // All three channel bits are set, giving 7. Green's toggle clears the 2 bit, leaving 5.
    ASSERT_EQ(frame->channel_flags, 7u);
    send(app::command_id::green_channel);
    EXPECT_EQ(frame->channel_flags, 5u) << "red and blue shown";

    const bool learning = manager.get_learning_mode();
    wxCommandEvent event;
    // Called directly with a blank event; two calls flip learning mode and restore it, with no
    // undo step.
    frame->OnLearningMode(event);
    EXPECT_EQ(manager.get_learning_mode(), !learning);
    frame->OnLearningMode(event);
    EXPECT_EQ(manager.get_learning_mode(), learning);
    EXPECT_FALSE(manager.command_manager->peek_undo());
}

// A side window whose minimised state the test sets and whose raises it counts, as a window
// manager would see them; the test display has none.
struct minimisable_t {
    virtual ~minimisable_t() = default;
    virtual wxTopLevelWindow* window() = 0;
    bool minimised = false;
    int raises = 0;
};

// Overrides IsIconized, Iconize and Raise so the test controls the minimised state and counts
// raises, while the window class behaves as usual otherwise.
template <class Window>
class minimisable final : public Window, public minimisable_t {
public:
    using Window::Window;
    // minimisable_t is not itself a window, so this gives the test the wxTopLevelWindow.
    wxTopLevelWindow* window() override { return this; }
    bool IsIconized() const override { return minimised; }
    void Iconize(bool iconize) override { minimised = iconize; }
    void Raise() override
    {
        ++raises;
        Window::Raise();
    }
};

TEST_F(MainFrameProject, SideWindowEntriesShowRestoreOrRaiseButNeverHide)
{
    frame->init({});
    const long style = wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP;
    auto* outliner = new minimisable<app::Outliner>(frame, &manager, "Outliner", wxPoint(60, 60), wxSize(200, 300), style);
    auto* selection_manager =
        new minimisable<app::SelectionManager>(frame, &manager, "Selection Manager", wxPoint(80, 80), wxSize(200, 300), style);
    // The manager must hold both windows for their menu commands to reach them.
    manager.outliner = outliner;
    manager.selection_manager = selection_manager;
    const std::vector<std::pair<int, minimisable_t*>> entries = {
        {app::command_id::outliner, outliner},
        {app::command_id::selection_manager, selection_manager},
    };
    for (const auto& [id, side] : entries) {
        wxTopLevelWindow* window = side->window();
        SCOPED_TRACE(window->GetTitle().utf8_string());
        ASSERT_FALSE(window->IsShown());
        send(id);
        // The first command on a hidden window shows it.
        EXPECT_TRUE(wxtest::wait_until([&] { return window->IsShownOnScreen(); })) << "hidden: shown";

        // For a minimised window, the command restores it without raising it.
        side->minimised = true;
        send(id);
        EXPECT_FALSE(side->minimised) << "minimised: restored";
        EXPECT_TRUE(window->IsShown());

        EXPECT_EQ(side->raises, 0) << "showing or restoring is enough";
        // Only a window that is already shown and not minimised is raised, and it stays shown.
        send(id);
        EXPECT_EQ(side->raises, 1) << "shown: raised";
        EXPECT_TRUE(window->IsShown()) << "and still shown";
    }
}

TEST_F(MainFrameProject, OnlineHelpHandsTheBrowserOneWholeWebAddress)
{
    const fs::path shim = folder / "shim";
    const fs::path opened = shim / "opened.txt";
    write_file(shim / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + (shim / "opened.tmp").string() +
                                              "' && mv '" + (shim / "opened.tmp").string() + "' '" + opened.string() + "'\n");
    fs::permissions(shim / "bin" / "xdg-open", fs::owner_all);
    const std::string path_before = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((shim / "bin").string() + ":" + path_before).c_str(), 1);
    frame->init({});

    // The address holds spaces, both kinds of quotes and a $(touch ...) that a shell would run.
    const std::string address = "https://help.test/a b \"quoted\" 'single' $(touch " + (folder / "x").string() + ")";
    manager.settings[app::settings_key::online_help_url] = address;
    send(app::command_id::online_help);
    EXPECT_TRUE(wxtest::wait_until([&] { return fs::exists(opened); }));
    // "1" means the address arrived as one argument, unchanged.
    EXPECT_EQ(read_file(opened), "1\n" + address + "\n") << "one argument: the address, whole";
    EXPECT_FALSE(fs::exists(folder / "x")) << "no shell saw the address";
    EXPECT_TRUE(boxes.empty());

    // Not a web address: refused with a box, nothing started.
    fs::remove(opened);
    // An address that is not a web address is refused with a box.
    manager.settings[app::settings_key::online_help_url] = std::string("file:///etc/passwd");
    send(app::command_id::online_help);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Online Help");
    // Gives any opener that might have been started time to write its file.
    wxtest::pump(500);
    EXPECT_FALSE(fs::exists(opened));

    // Without an opener the user is told.
    ::setenv("PATH", (folder / "nothing").string().c_str(), 1);
    manager.settings.erase(app::settings_key::online_help_url);
    send(app::command_id::online_help);
    ::setenv("PATH", path_before.c_str(), 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "Online Help");
}

} // namespace
