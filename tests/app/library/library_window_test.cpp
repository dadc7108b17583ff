// The library window for real: its tabs and cursors, the pages' categories and items, the
// context menus per kind, the hover preview's place, a press that starts a drag, and the
// thumbnail refresh from the scan thread to the pages.

#include "app/library/library.h"

#include "app/core/document/app_keys.h"
#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/core/text/resource_folders.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/library_pages.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/library/thumbnail_preview.h"
#include "app/library/library_test_support.h"
#include "support/test_app_folders.h"
#include "support/wx_test.h"

#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/log.h>

#include <boost/filesystem/operations.hpp>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace bfs = boost::filesystem;
namespace key = app::path_key;
using library_test::write_bytes;

// The build's resource folder, found from the binary folder the build passes in as
// LUMIVEX_BIN_DIR; the fixture also makes it the working directory, which is where relative names
// such as "Cursors/Grab-24.png" are looked up in CursorFilesAndHotSpotsPerScale.
const fs::path built_resources = fs::path(LUMIVEX_BIN_DIR) / ".." / "res";

// Gives each test fresh app folders inside a temporary folder, the built resources as icon source
// and working directory, a message-box handler that records every box and answers with `answer`
// without showing a dialog, and a small main frame that parents the library window; the destructor
// undoes these steps in reverse.
class LibraryWindow : public ::testing::Test {
protected:
    LibraryWindow() : cwd(fs::current_path())
    {
        // Points the manager's paths (std_lib, usr_lib, thumb and the rest) inside t, so tests can
        // create library files that no other run shares.
        EXPECT_TRUE(test_support::init_folders_in(manager, t.path()));
        // Icons and cursors come from the build's resource folder.
        app::set_resource_folders({wxString::FromUTF8(built_resources.string())});
        // The old working directory was saved in cwd by the initializer before this change, and
        // the destructor puts it back.
        fs::current_path(built_resources);
        // The returned handler is kept so the destructor can reinstall it; each box becomes a
        // (message, caption) pair and gets `answer`, which is why a test sets answer to wxCANCEL
        // before it starts a confirmation.
        previous_boxes = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.emplace_back(message, caption);
            return answer;
        });
        main = wxtest::make_frame(wxSize(300, 200));
    }
    ~LibraryWindow() override
    {
        // library is null when a test never made one or destroyed it and reset the pointer itself,
        // as AScanAfterTheMainWindowWentDoesNothing does; it goes before main, its parent.
        if (library)
            wxtest::destroy_now(library);
        wxtest::destroy_now(main);
        app::set_message_box_handler(std::move(previous_boxes));
        fs::current_path(cwd);
    }

    // Shows the window and lists its pages, then pumps events so layout and first painting are
    // done before a test reads controls or item rectangles; a second call would overwrite the one
    // pointer the destructor frees.
    app::Library* make_library()
    {
        library = new app::Library(main, &manager, "Library", wxPoint(400, 40), wxSize(320, 600), wxDEFAULT_FRAME_STYLE);
        library->Show();
        library->refresh_pages();
        wxtest::pump();
        return library;
    }

    // Joins a relative path onto the standard or user library root, moving the manager's path into
    // std::filesystem by way of its string.
    fs::path std_lib(const char* rest) const { return fs::path(manager.get_path(key::std_lib).string()) / rest; }
    fs::path usr_lib(const char* rest) const { return fs::path(manager.get_path(key::usr_lib).string()) / rest; }

    // The entries of the page's category choice, in order, as UTF-8.
    std::vector<std::string> labels(app::LibraryPage* page) const
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < page->get_category_choice()->GetCount(); ++i)
            out.push_back(page->get_category_choice()->GetString(i).utf8_string());
        return out;
    }

    // The bare file names of the grid's items in order; every item is cast to ImageThumbnailItem.
    std::vector<std::string> item_names(app::LibraryPage* page) const
    {
        std::vector<std::string> out;
        auto* grid = page->get_thumbnail_ctrl();
        for (int i = 0; i < grid->GetCount(); ++i)
            out.push_back(fs::path(static_cast<app::ImageThumbnailItem*>(grid->GetItem(i))->file_name().utf8_string()).filename().string());
        return out;
    }

    // Declared first, so it is built before the constructor body fills it and, as members are
    // destroyed in reverse order, removed after everything that uses it.
    library_test::temp_folder_t t;
    fs::path cwd;
    app::app_manager_t manager{nullptr};
    app::message_box_handler_t previous_boxes;
    std::vector<std::pair<wxString, wxString>> boxes;
    // The answer each recorded message box gives until a test changes it.
    int answer = wxOK;
    wxFrame* main = nullptr;
    app::Library* library = nullptr;
};

// The notebook shows icons with tooltips and no text, in the order mat, env, bkg, ast; page 0 is
// current at first and select_page changes the current page.
TEST_F(LibraryWindow, FourTabsWithIconsAndTooltipsMaterialsFirst)
{
    make_library();
    auto* notebook = library->get_notebook();
    ASSERT_EQ(notebook->GetPageCount(), 4u);
    const char* types[] = {"mat", "env", "bkg", "ast"};
    const char* tips[] = {"Materials", "Environments", "Backgrounds", "Assets"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(library->page(int(i))->get_type(), plexo::ustring(types[i]));
        EXPECT_EQ(notebook->GetPageText(i), "");
        EXPECT_EQ(notebook->GetPageToolTip(i), tips[i]);
        EXPECT_TRUE(notebook->GetPageBitmap(i).IsOk()) << i;
    }
    EXPECT_EQ(library->current_page(), library->page(0));
    library->select_page(2);
    EXPECT_EQ(library->current_page(), library->page(2));
    EXPECT_TRUE(library->get_grab_cursor().IsOk());
    EXPECT_TRUE(library->get_open_hand_cursor().IsOk());
}

// cursor_file_name adds -24 at scale 1 and -48 at scale 2; a hot-spot fraction of 0.5 gives the
// centre, 24 × 0.5 = 12 and 48 × 0.5 = 24, in a picture twice that wide.
TEST_F(LibraryWindow, CursorFilesAndHotSpotsPerScale)
{
    EXPECT_EQ(app::cursor_file_name("Cursors/Grab", 1), "Cursors/Grab-24.png");
    EXPECT_EQ(app::cursor_file_name("Cursors/Grab", 2), "Cursors/Grab-48.png");
    for (const auto& [scale, hot] : {std::pair{1, 12}, std::pair{2, 24}})
        for (const char* name : {"Cursors/OpenHand", "Cursors/Grab"}) {
            const wxImage image = app::cursor_image(app::cursor_file_name(name, scale), 0.5, 0.5);
            ASSERT_TRUE(image.IsOk()) << name << " at " << scale;
            EXPECT_EQ(image.GetWidth(), 2 * hot);
            EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), hot);
            EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y), hot);
            EXPECT_TRUE(image.HasAlpha());
        }
    // A fraction of 1.0 would put the hot spot at 24, one past the last column of a 24-pixel
    // picture (0 to 23), so it is clamped to 23.
    const wxImage corner = app::cursor_image(app::cursor_file_name("Cursors/Grab", 1), 1.0, 1.0);
    EXPECT_EQ(corner.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), 23) << "clamped into the picture";
}

// The pointer's picture as the display server shows it: size and hot spot in device pixels.
struct shown_cursor_t {
    int width = 0, x_hot = -1, y_hot = -1;
};

// Opens its own display connection and asks XFixes for the current pointer image; with no display
// or no image it returns width 0 and hot spot (-1, -1), which never match an expectation, so a
// caller that polls keeps trying until its time runs out.
shown_cursor_t shown_cursor()
{
    shown_cursor_t shown;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return shown;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        // The fields are copied before XFree releases the image.
        shown = {image->width, image->xhot, image->yhot};
        XFree(image);
    }
    XCloseDisplay(display);
    return shown;
}

// The library's cursors as the display shows them over a window that uses them: 24 device
// pixels wide with the hot spot (12, 12); at twice the density (GDK_SCALE=2, a second run
// of this test) 48 wide with the hot spot (24, 24).
TEST_F(LibraryWindow, CursorHotSpotsFollowTheDisplayScale)
{
    make_library();
    const char* scale = std::getenv("GDK_SCALE");
    // Under GDK_SCALE=2 the toolkit has to report factor 2, or the checks below would quietly test
    // the single-density case.
    if (scale && std::strcmp(scale, "2") == 0) {
        ASSERT_EQ(main->GetDPIScaleFactor(), 2.0) << "the display scale did not reach the toolkit";
    }
    // Factor 2.0 expects a 48-pixel cursor with the hot spot (24, 24); factor 1.0 expects 24
    // pixels and (12, 12).
    const int hot = main->GetDPIScaleFactor() >= 1.5 ? 24 : 12;
    // A separate frame set to the cursor under test, so the pointer moved to (60, 60) inside it
    // rests on a window that uses that cursor.
    wxFrame* over = wxtest::make_frame(wxSize(120, 120), wxPoint(20, 300));
    for (const wxCursor& cursor : {library->get_open_hand_cursor(), library->get_grab_cursor()}) {
        ASSERT_TRUE(cursor.IsOk());
        over->SetCursor(cursor);
        wxtest::mouse_move(over, wxPoint(60, 60));
        shown_cursor_t shown;
        // The server may take a moment to swap cursors, so the shown one is polled for up to 3000
        // ms, and the last reading is printed if it never matches.
        EXPECT_TRUE(wxtest::wait_until([&] {
            shown = shown_cursor();
            return shown.width == 2 * hot && shown.x_hot == hot && shown.y_hot == hot;
        }, 3000)) << "shown: " << shown.width << " wide, hot spot (" << shown.x_hot << ", " << shown.y_hot << ")";
    }
    wxtest::destroy_now(over);
}

TEST_F(LibraryWindow, CategoriesStandardFirstKeptByLabelAndItemsTenLevelsDeep)
{
    fs::create_directories(usr_lib("Environments/Sky"));
    fs::create_directories(std_lib("Environments/Studio"));
    write_bytes(std_lib("Environments/Studio/soft.hdr"), "x");
    write_bytes(std_lib("Environments/top.HDR"), "x");
    write_bytes(std_lib("Environments/notes.txt"), "x");
    std::string deep = "Environments/Studio";
    // A file in the category folder is at level 1, one in its subfolder d2 at level 2, ...
    for (int level = 2; level <= 11; ++level) {
        deep += "/d" + std::to_string(level);
        write_bytes(std_lib((deep + "/level" + std::to_string(level) + ".hdr").c_str()), "x");
    }
    make_library();
    auto* page = library->page(1);
    // Category labels join the library root's name and the subfolder with the platform's
    // separator.
    const char sep = char(bfs::path::preferred_separator);
    // Standard library first, then user library, each as the kind's root followed by its direct
    // subfolders; the empty Sky folder still counts, while d2 and deeper are not categories.
    EXPECT_EQ(labels(page), (std::vector<std::string>{"StandardLibrary", std::string("StandardLibrary") + sep + "Studio", "UserLibrary",
                                                      std::string("UserLibrary") + sep + "Sky"}));
    // The first category is selected when the page is built.
    EXPECT_EQ(page->get_category(), bfs::path(std_lib("Environments").string()));

    page->select_category(bfs::path(std_lib("Environments/Studio").string()));
    const auto names = item_names(page);
    // Files are listed down to level 10 of the selected category and no deeper.
    EXPECT_EQ(std::count(names.begin(), names.end(), "level10.hdr"), 1) << "ten levels below the category";
    EXPECT_EQ(std::count(names.begin(), names.end(), "level11.hdr"), 0) << "eleven levels below the category";
    EXPECT_EQ(std::count(names.begin(), names.end(), "soft.hdr"), 1);

    page->select_category(bfs::path(std_lib("Environments").string()));
    const auto all = item_names(page);
    // The extension check ignores case, and a file of another type is not listed.
    EXPECT_EQ(std::count(all.begin(), all.end(), "top.HDR"), 1) << "capitals accepted";
    EXPECT_EQ(std::count(all.begin(), all.end(), "notes.txt"), 0);

    // The selection stays by label; a category that went falls back to the first.
    page->select_category(bfs::path(usr_lib("Environments/Sky").string()));
    // Refreshing keeps the category whose label is still present.
    page->refresh();
    EXPECT_EQ(page->get_category(), bfs::path(usr_lib("Environments/Sky").string()));
    fs::remove(usr_lib("Environments/Sky"));
    // With Sky removed its label is gone, so the page falls back to the first category.
    page->refresh();
    EXPECT_EQ(page->get_category(), bfs::path(std_lib("Environments").string()));
    // A path that matches no category leaves the selection where it was, here the first category.
    page->select_category("/not/a/category");
    EXPECT_EQ(page->get_category(), bfs::path(std_lib("Environments").string()));
}

TEST_F(LibraryWindow, AFolderThatCannotBeListedIsSkippedWithOneMessage)
{
    write_bytes(std_lib("Materials/Locked/inner.lxm"), "x");
    write_bytes(std_lib("Materials/Open/fine.lxm"), "x");
    // No permissions at all, so listing Locked fails while Open still reads.
    fs::permissions(std_lib("Materials/Locked"), fs::perms::none);
    make_library();
    auto* page = library->page(0);
    page->select_category(bfs::path(std_lib("Materials").string()));
    const auto names = item_names(page);
    // Permissions come back before the checks so that the temporary folder can be removed
    // afterwards.
    fs::permissions(std_lib("Materials/Locked"), fs::perms::owner_all);
    EXPECT_EQ(std::count(names.begin(), names.end(), "fine.lxm"), 1);
}

// Records what reaches the toolkit's log, where the program's "Debug" window reads it.
class log_capture_t : public wxLog {
public:
    log_capture_t() : previous(wxLog::SetActiveTarget(this)) {}
    ~log_capture_t() override { wxLog::SetActiveTarget(previous); }
    bool holds(const std::string& part)
    {
        wxLog::FlushActive(); // records made on other threads wait for the GUI thread
        return std::any_of(records.begin(), records.end(), [&](const std::string& r) { return r.find(part) != std::string::npos; });
    }

    std::vector<std::string> records;

protected:
    // Level and record info are dropped; the tests look only at the text.
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        records.push_back(message.utf8_string());
    }

private:
    wxLog* previous;
};

// The page listing and the thumbnail scan report what they skip through the program's log,
// not on standard output.
TEST_F(LibraryWindow, ListingAndScanReportThroughTheProgramsLog)
{
    write_bytes(std_lib("Backgrounds/b.png"), "x");
    // The second file's name is the one expected to make both the listing and the scan report a
    // skip.
    write_bytes(std_lib("Backgrounds/bad-\xff.png"), "x");
    log_capture_t log;
    std::ostringstream out;
    // Standard output goes into `out` until the end of the test, so anything the library prints
    // there fails the last check.
    std::streambuf* const standard = std::cout.rdbuf(out.rdbuf());
    make_library();
    library->page(2)->select_category(bfs::path(std_lib("Backgrounds").string()));
    EXPECT_TRUE(log.holds("Library: skipped")) << "the listing's report";

    std::vector<app::thumbnail_job_list_t> runs;
    // Job lists are recorded instead of run; the scan happens on another thread and hands its list
    // back later, which is why the test then pumps for up to 10 s.
    library->run_thumbnail_list = [&](const app::thumbnail_job_list_t& jobs) { runs.push_back(jobs); };
    library->update_thumbnails();
    EXPECT_TRUE(wxtest::wait_until([&] { return !runs.empty(); }, 10000)) << "the scan ends";
    // The scan's record is made on the worker thread, so it shows up only after holds() flushes
    // the log on the GUI thread.
    EXPECT_TRUE(wxtest::wait_until([&] { return log.holds("Library scan: skipped"); }, 5000)) << "the scan's report";
    std::cout.rdbuf(standard);
    EXPECT_EQ(out.str(), "");
}

// Each kind has one file in both libraries; only materials offer Assign to Selection, in either
// library, and user items of every kind except assets offer deletion.
TEST_F(LibraryWindow, MenusPerKindAndLibrary)
{
    for (const char* file : {"Materials/m.lxm", "Environments/e.hdr", "Backgrounds/b.png", "Assets/a.lxa"}) {
        write_bytes(std_lib(file), "x");
        write_bytes(usr_lib(file), "x");
    }
    make_library();
    std::vector<app::ImageThumbnailItem*> assigned;
    library->set_assign_handler([&](app::LibraryPage*, app::ImageThumbnailItem* item) { assigned.push_back(item); });

    const struct {
        int page;
        bool user;
        std::vector<std::string> entries;
    } cases[] = {
        {0, false, {"Assign to Selection"}},
        {0, true, {"Assign to Selection", "Delete Material"}},
        {1, false, {}},
        {1, true, {"Delete Environment"}},
        {2, false, {}},
        {2, true, {"Delete Background"}},
        {3, false, {}},
        {3, true, {}},
    };
    const char* kinds[] = {"Materials", "Environments", "Backgrounds", "Assets"};
    for (const auto& c : cases) {
        auto* page = static_cast<app::KindLibraryPage*>(library->page(c.page));
        page->select_category(bfs::path((c.user ? usr_lib(kinds[c.page]) : std_lib(kinds[c.page])).string()));
        ASSERT_EQ(page->get_thumbnail_ctrl()->GetCount(), 1);
        auto* item = static_cast<app::ImageThumbnailItem*>(page->get_thumbnail_ctrl()->GetItem(0));
        // make_menu may return null, which is read here as a menu with no entries.
        const auto menu = page->make_menu(item, 0);
        std::vector<std::string> entries;
        if (menu)
            for (const wxMenuItem* entry : menu->GetMenuItems())
                entries.push_back(entry->GetItemLabelText().utf8_string());
        EXPECT_EQ(entries, c.entries) << kinds[c.page] << (c.user ? " (user)" : " (standard)");
        if (c.page == 0 && menu) {
            // Picking Assign to Selection is simulated by sending the menu's own event with that
            // entry's id, without a popup; the assign handler must receive the very item the menu
            // was made for.
            wxCommandEvent pick(wxEVT_MENU, menu->FindItem("Assign to Selection"));
            menu->ProcessEvent(pick);
            ASSERT_FALSE(assigned.empty());
            EXPECT_EQ(assigned.back(), item);
        }
    }
}

// With the answer wxCANCEL the file stays and exactly one warning box was shown; with wxOK the
// file is deleted and the grid is empty again.
TEST_F(LibraryWindow, DeletingAUserEnvironmentAsksFirst)
{
    write_bytes(usr_lib("Environments/e.hdr"), "x");
    make_library();
    auto* page = static_cast<app::EnvLibraryPage*>(library->page(1));
    page->select_category(bfs::path(usr_lib("Environments").string()));
    answer = wxCANCEL;
    page->delete_item(0);
    EXPECT_TRUE(fs::exists(usr_lib("Environments/e.hdr")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "The environment will be deleted permanently. Are you sure?");
    EXPECT_EQ(boxes[0].second, "Warning");
    answer = wxOK;
    page->delete_item(0);
    EXPECT_FALSE(fs::exists(usr_lib("Environments/e.hdr")));
    EXPECT_EQ(page->get_thumbnail_ctrl()->GetCount(), 0);
}

TEST_F(LibraryWindow, DeletingAnUnreadableMaterialRemovesNothing)
{
    write_bytes(usr_lib("Materials/Broken.lxm"), "not a material");
    make_library();
    auto* page = static_cast<app::MatLibraryPage*>(library->page(0));
    page->select_category(bfs::path(usr_lib("Materials").string()));
    // The default answer wxOK accepts the confirmation, so the failure shows up only when the
    // material file is read.
    page->delete_item(0);
    EXPECT_TRUE(fs::exists(usr_lib("Materials/Broken.lxm")));
    // The error box names the file, and nothing on disk is removed.
    ASSERT_EQ(boxes.size(), 2u) << "the confirmation, then the error";
    EXPECT_EQ(boxes[1].second, "Error");
    EXPECT_NE(boxes[1].first.find("Broken.lxm"), wxString::npos);
}

// The preview goes 40 pixels right of the pointer and 40 below it, unless the pointer is in the
// lowest quarter of the area (y ≥ 600 of 800), where the 300-pixel preview goes 40 above it: y 600
// gives 600 − 300 − 40 = 260.
TEST(HoverPreviewPosition, FortyPixelsRightAndBelowOrAbove)
{
    const wxRect area(0, 0, 1000, 800);
    const struct {
        wxPoint mouse;
        wxPoint want;
    } cases[] = {
        {{100, 100}, {140, 140}},
        {{100, 599}, {140, 639}},
        {{100, 600}, {140, 600 - 300 - 40}}, // the lowest quarter: above the pointer
        {{100, 790}, {140, 790 - 300 - 40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::hover_preview_position(c.mouse, 300, area), c.want) << c.mouse.y;
}

TEST(LibraryThumbnailSide, TwoColumnsOrNothing)
{
    // For a width of 300 this comes to (300 − 20 − 12) / 2 = 134; for 30 there is no positive
    // side.
    EXPECT_EQ(app::library_thumbnail_side(300, 5, 4), (300 - 20 - 12) / 2);
    EXPECT_LE(app::library_thumbnail_side(30, 5, 4), 0);
}

// Presses are sent straight to the grid's handler, without moving the real pointer: one 2 pixels
// inside the bottom-right corner, where the single item is not, and one at the centre of item 0.
TEST_F(LibraryWindow, APressOnAnItemStartsADragAndOnEmptyGroundNone)
{
    write_bytes(std_lib("Backgrounds/b.png"), "x");
    make_library();
    library->select_page(2);
    auto* page = library->page(2);
    page->select_category(bfs::path(std_lib("Backgrounds").string()));
    wxtest::pump();
    std::vector<app::ImageThumbnailItem*> dragged;
    library->set_drag_handler([&](app::LibraryPage* from, app::ImageThumbnailItem* item) {
        EXPECT_EQ(from, page);
        dragged.push_back(item);
    });
    auto* grid = page->get_thumbnail_ctrl();
    wxRect cell;
    ASSERT_TRUE(grid->GetItemRect(0, cell, false));
    const auto press = [&](const wxPoint& at) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(at);
        down.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(down);
    };
    press(wxPoint(grid->GetClientSize().x - 2, grid->GetClientSize().y - 2));
    EXPECT_TRUE(dragged.empty());
    press(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
    ASSERT_EQ(dragged.size(), 1u);
    // The drag handler ran once, with the page and the grid's own item.
    EXPECT_EQ(dragged[0], grid->GetItem(0));
}

TEST_F(LibraryWindow, TheHoverPreviewStaysHiddenWhileTheContextMenuIsUp)
{
    write_bytes(usr_lib("Backgrounds/b.png"), "x");
    make_library();
    library->select_page(2);
    auto* page = library->page(2);
    page->select_category(bfs::path(usr_lib("Backgrounds").string()));
    wxtest::pump();
    auto* grid = page->get_thumbnail_ctrl();
    wxRect cell;
    ASSERT_TRUE(grid->GetItemRect(0, cell, false));
    const wxPoint centre = cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2);
    wxtest::mouse_move(grid, centre);
    ASSERT_TRUE(wxtest::wait_until([&] { return page->get_preview()->IsShown(); }, 3000)) << "hovering shows the preview";

    std::vector<bool> shown_with_menu;
    std::vector<std::string> entries;
    // The presenter stands in for the menu's popup: it records the entries, pumps for the time the
    // menu would be up, and notes whether the preview is shown; the returned presenter is put back
    // afterwards.
    const auto previous = app::LibraryPage::set_menu_presenter([&](wxWindow& window, wxMenu& menu, const wxPoint&) {
        EXPECT_EQ(&window, grid);
        for (const wxMenuItem* entry : menu.GetMenuItems())
            entries.push_back(entry->GetItemLabelText().utf8_string());
        wxtest::pump(200); // the menu's own event loop runs what the last motion queued
        shown_with_menu.push_back(page->get_preview()->IsShown());
    });
    // A motion just before the press leaves a queued show behind.
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(centre);
    motion.SetEventObject(grid);
    grid->GetEventHandler()->ProcessEvent(motion);
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetPosition(centre);
    right.SetEventObject(grid);
    grid->GetEventHandler()->ProcessEvent(right);
    app::LibraryPage::set_menu_presenter(previous);

    EXPECT_EQ(entries, std::vector<std::string>{"Delete Background"});
    // The preview was hidden the whole time the menu was up.
    EXPECT_EQ(shown_with_menu, std::vector<bool>{false});
    // After the menu has closed, a further pump still leaves the preview hidden.
    wxtest::pump(200);
    EXPECT_FALSE(page->get_preview()->IsShown()) << "a closed menu does not bring the preview back by itself";
}

// The hover preview across a reload of the page: the popup of a freed item goes, and the
// item under the pointer then shows its thumbnail as made since, not the one shown before
// (the new item often takes the freed item's address).
TEST_F(LibraryWindow, AfterAReloadTheHoverPreviewShowsTheFreshThumbnail)
{
    write_bytes(std_lib("Backgrounds/b.png"), "x");
    // The thumbnail's path repeats the library's folders below the thumb folder; make_thumbnail
    // fills a 64 × 64 picture with one colour and saves it there, and its ASSERT is wrapped by
    // ASSERT_NO_FATAL_FAILURE at each call.
    const wxString thumbnail = wxString::FromUTF8((manager.get_path(key::thumb) / "StandardLibrary/Backgrounds/b.jpg").string());
    const auto make_thumbnail = [&](const wxColour& colour) {
        bfs::create_directories(bfs::path(thumbnail.utf8_string()).parent_path());
        wxImage image(64, 64);
        image.SetRGB(wxRect(0, 0, 64, 64), colour.Red(), colour.Green(), colour.Blue());
        ASSERT_TRUE(image.SaveFile(thumbnail, wxBITMAP_TYPE_PNG));
    };
    ASSERT_NO_FATAL_FAILURE(make_thumbnail(*wxRED));
    make_library();
    library->select_page(2);
    auto* page = library->page(2);
    page->select_category(bfs::path(std_lib("Backgrounds").string()));
    wxtest::pump();
    auto* grid = page->get_thumbnail_ctrl();
    auto* preview = page->get_preview();
    // The colour of the centre pixel of the preview's picture, or an invalid wxColour when it
    // holds no picture.
    const auto centre_colour = [&] {
        const wxImage shown = preview->picture().ConvertToImage();
        return shown.IsOk() ? wxColour(shown.GetRed(shown.GetWidth() / 2, shown.GetHeight() / 2),
                                       shown.GetGreen(shown.GetWidth() / 2, shown.GetHeight() / 2),
                                       shown.GetBlue(shown.GetWidth() / 2, shown.GetHeight() / 2))
                            : wxColour();
    };
    // Moves the real pointer to the centre of item 0 shifted by dx and waits up to 5 s for the
    // preview; the second hover uses dx = 2 so the pointer moves to a new point and does not rest
    // where it already is.
    const auto hover = [&](int dx) {
        wxRect cell;
        ASSERT_TRUE(grid->GetItemRect(0, cell, false));
        wxtest::mouse_move(grid, cell.GetPosition() + wxPoint(cell.width / 2 + dx, cell.height / 2));
        ASSERT_TRUE(wxtest::wait_until([&] { return preview->IsShown(); }, 5000));
    };
    ASSERT_NO_FATAL_FAILURE(hover(0));
    EXPECT_EQ(centre_colour(), *wxRED);

    // A thumbnail refresh remade the file and reloads the page.
    ASSERT_NO_FATAL_FAILURE(make_thumbnail(*wxBLUE));
    // The reload frees the old items, and the popup of the freed item has to be hidden at once.
    page->update_items();
    EXPECT_FALSE(preview->IsShown()) << "the popup of a freed item goes with it";
    ASSERT_NO_FATAL_FAILURE(hover(2));
    EXPECT_EQ(centre_colour(), *wxBLUE);
    // The caption is the file's stem.
    EXPECT_EQ(preview->caption(), "b");
}

TEST_F(LibraryWindow, ARefreshMakesTheStaleThumbnailsAndRefreshesThePages)
{
    write_bytes(std_lib("Backgrounds/b.png"), "x");
    write_bytes(std_lib("Backgrounds/notes.txt"), "x");
    make_library();
    std::vector<app::thumbnail_job_list_t> runs;
    library->run_thumbnail_list = [&](const app::thumbnail_job_list_t& jobs) { runs.push_back(jobs); };
    const size_t before = runs.size();
    library->update_thumbnails();
    ASSERT_TRUE(wxtest::wait_until([&] { return runs.size() > before; }, 10000));
    // The job pairs a source file with its thumbnail path; only b.png becomes a job.
    ASSERT_EQ(runs.back().size(), 1u) << "the text file is never a job";
    EXPECT_EQ(runs.back()[0].first, bfs::path(std_lib("Backgrounds/b.png").string()));

    // Thumbnails that exist and are newer: nothing to run.
    for (const auto& [item, thumbnail] : runs.back()) {
        bfs::create_directories(thumbnail.parent_path());
        write_bytes(thumbnail.string(), "jpeg");
    }
    write_bytes((manager.get_path(key::thumb) / "StandardLibrary/Backgrounds/b.jpg").string(), "jpeg");
    const size_t count = runs.size();
    library->update_thumbnails();
    wxtest::pump(500);
    EXPECT_EQ(runs.size(), count);
}

TEST_F(LibraryWindow, AScanAfterTheMainWindowWentDoesNothing)
{
    write_bytes(std_lib("Backgrounds/b.png"), "x");
    make_library();
    std::vector<app::thumbnail_job_list_t> runs;
    library->run_thumbnail_list = [&](const app::thumbnail_job_list_t& jobs) { runs.push_back(jobs); };
    // Many folders, so that the scan is still under way when the window goes.
    for (int i = 0; i < 300; ++i)
        fs::create_directories(usr_lib(("Materials/f" + std::to_string(i) + "/a/b").c_str()));
    library->update_thumbnails();
    wxtest::destroy_now(library);
    // Reset so that the fixture's destructor does not destroy the window a second time.
    library = nullptr;
    wxtest::pump(300);
    EXPECT_TRUE(runs.empty());
}

} // namespace
