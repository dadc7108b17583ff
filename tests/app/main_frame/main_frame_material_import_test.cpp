// The Tools-menu folder imports and the texture-set importer on the real main window,
// with the build's render device, a real library window and folder dialogs answered here.

#include "app/main_frame/main_frame.h"

#include "app/core/document/app_keys.h"
#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/core/text/resource_folders.h"
#include "app/library/library.h"
#include "app/library/library_page.h"
#include "app/library/mat_import_dlg.h"
#include "app/ui/command_ids.h"
#include "app/ui/folder_chooser.h"
#include "app/ui/progress_dialog.h"
#include "app/main_frame/key_filter.h"
#include "main_frame_test_support.h"

#include "imaging/image_io.h"
#include "render_api/loader.h"

#include "support/files_below.h"
#include "support/test_app_folders.h"
#include "support/recorded_message_boxes.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/eventfilter.h>

#include <boost/filesystem.hpp>
#include <boost/gil.hpp>
#include <boost/make_shared.hpp>

#include <wx/button.h>
#include <wx/textctrl.h>

#include <deque>
#include <fstream>

namespace {

namespace fs = boost::filesystem;
namespace key = app::path_key;

// Parent folders are created first. The temporary stream writes in binary mode and closes at the
// end of the statement.
void write_text(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file.string(), std::ios::binary) << text;
}

void write_image(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    // A 4×4 image filled with one colour is enough to count as a readable picture for the
    // importers.
    gilext::rgb8_image_t image(4, 4);
    boost::gil::fill_pixels(boost::gil::view(image), gilext::rgb8_pixel_t(100, 120, 140));
    gilext::write_image(file.string(), boost::make_shared<gilext::any_image_t>(std::move(image)), 90);
}

// As a set, for the checks on single names.
std::set<std::string> files_below(const fs::path& folder)
{
    // The relative names go into a set so tests can check single names with count, or compare
    // whole listings regardless of order.
    const std::vector<std::string> names = test_support::files_below(folder);
    return {names.begin(), names.end()};
}

// The fixture uses folders under a unique temp path and the build's resources and render device,
// with tiny one-pass previews. It shows the real frame and a library window, records message
// boxes, and answers folder dialogs from `answers` while logging each request in `requests`.
class MainFrameMaterialImport : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test_support::init_folders_in(manager, t.string()));
        mwtest::use_built_resources();
        const fs::path res = fs::canonical(fs::path(LUMIVEX_BIN_DIR) / ".." / "res");
        manager.history = std::make_shared<app::recent_files_t>();
        manager.folders.base_folders = {res};
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        manager.preview_width = manager.preview_height = 8;
        manager.preview_passes = 1;
        manager.new_scene();
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(900, 650)));
        library = new app::Library(frame, &manager, "Library", wxPoint(400, 40), wxSize(320, 600), wxDEFAULT_FRAME_STYLE);
        // A no-op runner keeps page refreshes from starting thumbnail jobs.
        library->run_thumbnail_list = [](const app::thumbnail_job_list_t&) {};
        manager.library = library;
        library->Show();
        library->refresh_pages();
        previous_boxes = test_support::record_message_boxes(boxes);
        mwtest::answer_folders_from(answers, requests);
    }
    void TearDown() override
    {
        // Teardown clears the folder chooser and restores the message handler, then detaches the
        // library before destroying the windows. It stops and joins the renderer, then restores
        // the working folder and removes the temp tree. The error_code overloads keep cleanup
        // failures from throwing.
        app::set_folder_chooser({});
        app::set_message_box_handler(std::move(previous_boxes));
        manager.library = nullptr;
        wxtest::destroy_now(library);
        wxtest::destroy_now(frame);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        boost::system::error_code ec;
        fs::current_path(cwd, ec);
        fs::remove_all(t, ec);
    }
    // The command is delivered synchronously, as if chosen from the menu, with the frame as the
    // event's source.
    void send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    // An empty `rest` gives the User Library root itself, which one test uses as a refused
    // destination.
    fs::path usr_lib(const std::string& rest = "") const
    {
        const fs::path root(manager.get_path(key::usr_lib).string());
        return rest.empty() ? root : root / rest;
    }

    fs::path cwd = fs::current_path();
    // unique_path replaces each % with a random hex digit, so runs do not share a folder.
    fs::path t = fs::temp_directory_path() / fs::unique_path("lumivex_matimport_%%%%-%%%%");
    fs::path source = t / "src";
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::Library* library = nullptr;
    std::vector<std::pair<wxString, wxString>> boxes;
    std::deque<fs::path> answers;
    std::vector<app::folder_request_t> requests;
    app::message_box_handler_t previous_boxes;
};

TEST_F(MainFrameMaterialImport, ImagesOfAnyCaseBelowTheSourceBecomeMaterialsAndThePageShowsThem)
{
    // The test covers an uppercase extension, an image in a subfolder, and a text file that must
    // be skipped.
    write_image(source / "a.PNG");
    write_image(source / "sub" / "b.jpg");
    write_text(source / "c.txt", "not an image");
    // The first answer is the source folder and the second the destination, in the order the two
    // dialogs are shown.
    answers = {source, usr_lib("Materials")};
    send(app::command_id::import_materials_from_images);
    EXPECT_TRUE(boxes.empty());
    const auto made = files_below(usr_lib("Materials"));
    EXPECT_TRUE(made.count("a.lxm"));
    // The source's subfolder structure is kept under the destination.
    EXPECT_TRUE(made.count("sub/b.lxm"));
    EXPECT_FALSE(made.count("c.lxm"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].message, "Select the folder containing the images to import");
    EXPECT_EQ(requests[1].default_folder, wxString::FromUTF8(usr_lib("Materials").string()));
    EXPECT_EQ(library->current_page(), library->page(0));
}

TEST_F(MainFrameMaterialImport, EnvironmentsGoOnlyBelowTheirLibraryFolder)
{
    // An environment image is copied under its own name rather than turned into a .lxm file.
    write_image(source / "sky.hdr.png");
    fs::create_directories(usr_lib("Environments/Sky"));
    answers = {source, usr_lib("Environments/Sky")};
    send(app::command_id::import_environments);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(files_below(usr_lib("Environments/Sky")), std::set<std::string>{"sky.hdr.png"});
    EXPECT_EQ(library->current_page(), library->page(1));
    EXPECT_EQ(library->page(1)->get_category(), usr_lib("Environments/Sky"));

    // Both the Backgrounds folder and the bare User Library root are refused, and neither receives
    // a file.
    for (const fs::path& wrong : {usr_lib("Backgrounds"), usr_lib()}) {
        boxes.clear();
        answers = {source, wrong};
        send(app::command_id::import_environments);
        ASSERT_EQ(boxes.size(), 1u) << wrong;
        EXPECT_EQ(boxes[0].first, "The destination must be inside the User Library");
        EXPECT_EQ(boxes[0].second, "Error");
        EXPECT_TRUE(files_below(usr_lib("Backgrounds")).empty());
    }
}

TEST_F(MainFrameMaterialImport, NothingMatchingDoesNothingAndLeavesTheRendererAlone)
{
    write_text(source / "readme.txt", "x");
    // The renderer's paused state is recorded so the test can check that an import with nothing to
    // do leaves it unchanged.
    const bool paused = manager.renderer->is_paused();
    answers = {source, usr_lib("Materials")};
    send(app::command_id::import_materials_from_ies);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(files_below(usr_lib("Materials")).empty());
    EXPECT_EQ(manager.renderer->is_paused(), paused);
}

TEST_F(MainFrameMaterialImport, IesImportAlsoTakesHdrAndExrImages)
{
    // A minimal IES profile in text form with CRLF line ends.
    write_text(source / "Lamp.ies", "IESNA:LM-63-2002\r\nTILT=NONE\r\n1 1000 1 3 1 1 2 0 0 0\r\n1 1 100\r\n"
                                    "0 30 90\r\n0\r\n1000 0 0\r\nEND\r\n");
    // A float image is written once as .hdr and once as .exr. The PNG photo must not be taken by
    // the IES import.
    gilext::rgb32f_image_t image(4, 4);
    boost::gil::fill_pixels(boost::gil::view(image), gilext::rgb32f_pixel_t(1, 1, 1));
    const auto held = boost::make_shared<gilext::any_image_t>(std::move(image));
    gilext::write_image((source / "sky.hdr").string(), held, 0);
    gilext::write_image((source / "probe.exr").string(), held, 0);
    write_image(source / "photo.png");
    answers = {source, usr_lib("Materials")};
    send(app::command_id::import_materials_from_ies);
    const auto made = files_below(usr_lib("Materials"));
    EXPECT_TRUE(made.count("Lamp.lxm"));
    EXPECT_TRUE(made.count("sky.lxm"));
    EXPECT_TRUE(made.count("probe.lxm"));
    EXPECT_FALSE(made.count("photo.lxm"));
    EXPECT_EQ(requests[0].message, "Select the folder containing the IES profiles to import");
}

// Calls `seen` with every progress dialog as it opens. The dialog of a quick job can open
// and close between two polls of a modal answerer; its init event cannot be missed.
class progress_dialog_watch : public wxEventFilter {
public:
    explicit progress_dialog_watch(std::function<void(app::ProgressDialog&)> seen) : seen(std::move(seen))
    {
        wxEvtHandler::AddFilter(this);
    }
    ~progress_dialog_watch() override { wxEvtHandler::RemoveFilter(this); }

    // The filter sees every event in the application but only reacts to dialog initialisation on a
    // ProgressDialog. Event_Skip lets every event continue normally.
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_INIT_DIALOG)
            if (auto* dialog = dynamic_cast<app::ProgressDialog*>(event.GetEventObject()))
                seen(*dialog);
        return Event_Skip;
    }

private:
    std::function<void(app::ProgressDialog&)> seen;
};

TEST_F(MainFrameMaterialImport, TheDialogClosesOnDoneWhateverTheNumberOfFiles)
{
    // Reports run from 0 to 100 whatever the count: a dialog whose range were the count
    // would close early with 3 files and never with 150.
    for (int n : {3, 150}) {
        // Each count gets its own folder, so the 150-file run does not also pick up the 3 earlier
        // files.
        const fs::path folder = source / std::to_string(n);
        for (int i = 0; i < n; ++i)
            write_text(folder / ("p" + std::to_string(i) + ".ies"), "not a profile");
        answers = {folder, usr_lib("Materials")};
        std::vector<int> ranges;
        // The watch is rebuilt each round and removes itself when the round ends.
        const progress_dialog_watch watch([&](app::ProgressDialog& dialog) { ranges.push_back(int(dialog.get_range())); });
        send(app::command_id::import_materials_from_ies);
        // Exactly one progress dialog opens, and its range is 100 for both file counts.
        EXPECT_EQ(ranges, std::vector<int>{100}) << n;
        EXPECT_TRUE(boxes.empty()) << n;
    }
}

TEST_F(MainFrameMaterialImport, CtrlShiftKOpensTheTextureSetImporter)
{
    wxString title;
    bool importer = false;
    // The answerer records the title and the dialog's type, then closes it with OK.
    wxtest::answer_next_modal([&](wxDialog& dialog) {
        title = dialog.GetTitle();
        importer = dynamic_cast<app::MatImportDlg*>(&dialog) != nullptr;
        dialog.EndModal(wxID_OK);
    });
    // The command id is looked up from the frame's key binding for the texture-set importer.
    send(frame->command_id(app::key_command::import_materials));
    EXPECT_EQ(title, "Import Materials");
    EXPECT_TRUE(importer);
}

TEST_F(MainFrameMaterialImport, TheImporterChecksItsFoldersAndImportsTheSets)
{
    // Two maps of one set named "wood". The expected output is one wood.lxm plus lowercase,
    // hyphenated JPEG copies of each map.
    write_image(source / "woods" / "wood_BaseColor.PNG");
    write_image(source / "woods" / "wood_Roughness.png");
    app::MatImportDlg dialog(frame, "Import Materials", &manager);
    // The destination field starts at the user Materials folder.
    EXPECT_EQ(dialog.destination_text()->GetValue(), wxString::FromUTF8(usr_lib("Materials").string()));
    wxCommandEvent press;
    dialog.source_text()->SetValue(wxString::FromUTF8((t / "missing").string()));
    // A missing source folder brings a warning. Boxes accumulate, so the next check expects two.
    dialog.OnImport(press);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (std::pair<wxString, wxString>{"Please select a valid source directory", "Warning"}));
    dialog.source_text()->SetValue(wxString::FromUTF8(source.string()));
    dialog.destination_text()->SetValue(wxString::FromUTF8((t / "missing").string()));
    dialog.OnImport(press);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].first, "Please select a valid destination directory");

    dialog.destination_text()->SetValue(wxString::FromUTF8(usr_lib("Materials").string()));
    dialog.OnImport(press);
    // A valid source and destination add no further box.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(files_below(usr_lib("Materials")),
              (std::set<std::string>{"woods/wood.lxm", "woods/wood-basecolor.jpg", "woods/wood-roughness.jpg"}));
}

} // namespace

namespace {

TEST_F(MainFrameMaterialImport, ACancelRemovesTheNewMaterialsRefreshesAndResumesRendering)
{
    // Twelve images give the job enough files for the cancel click to land while it runs.
    for (int i = 0; i < 12; ++i)
        write_image(source / ("m" + std::to_string(i) + ".png"));
    // The renderer is resumed first so the test can check it is running again after the cancel.
    if (manager.renderer->is_paused())
        manager.renderer->resume();
    answers = {source, usr_lib("Materials")};
    // Page 2 is selected so that switching to page 0 afterwards shows the cancel still refreshed
    // the library.
    library->select_page(2);
    wxtest::answer_next_modal([this](wxDialog& dialog) {
        auto* cancel = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL));
        ASSERT_NE(cancel, nullptr);
        // The test display has no window manager to keep a dialog above its parent: the
        // main window and the library window end up stacked over it. Clear of both, the
        // click reaches the dialog as it would on a desktop.
        const wxRect covered = frame->GetScreenRect().Union(library->GetScreenRect());
        // The dialog is moved 10 pixels below the combined area of both windows.
        dialog.Move(covered.GetLeft(), covered.GetBottom() + 10);
        wxtest::pump(100);
        // The click lands at the centre of the cancel button's client area.
        wxtest::click(cancel, wxPoint(cancel->GetClientSize().x / 2, cancel->GetClientSize().y / 2));
    });
    send(app::command_id::import_materials_from_images);
    EXPECT_TRUE(files_below(usr_lib("Materials")).empty());
    EXPECT_EQ(library->current_page(), library->page(0));
    EXPECT_FALSE(manager.renderer->is_paused());
}

} // namespace
