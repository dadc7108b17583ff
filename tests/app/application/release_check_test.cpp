// The release check as start-up runs it over the program's main window: the list from the
// local HTTPS server, the "Update Available" dialog answered from inside its loop, the
// answer stored as "release update", "Download" handing the page to a stand-in xdg-open.

#include "app/update_ui/release_check_window.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/main_frame/main_frame.h"
#include "app/ui/command_ids.h"
#include "app/update/http_client.h"
#include "app/update/update_test_support.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include <boost/any.hpp>

#include <cstdlib>
#include <functional>
#include <optional>

namespace {

using namespace update_test;

// Every case expects the server log to hold exactly one request, a GET of this path, or of the
// missing path when the case serves no list.
constexpr const char* list_path = "/wp/download/updates/release_list.xml";
// The program's own version: each case where no newer release is shown, or where the dialog is
// dismissed or answered with Download, expects this value stored as the release update.
constexpr int program = app::app_manager_t::program_version;

// Builds a release_list document with one self-closing release element per version, in the order
// given; an empty list gives the two enclosing tags with nothing between them, and an empty string
// gives version="".
std::string release_list(std::initializer_list<const char*> versions)
{
    std::string text = "<?xml version=\"1.0\"?>\n<release_list>\n";
    for (const char* v : versions)
        text += std::string("  <release version=\"") + v + "\"/>\n";
    return text + "</release_list>\n";
}

// A stand-in xdg-open first on PATH: writes its argument count and arguments, one a line.
class opener_shim_t {
public:
    opener_shim_t()
        : m_folder(fs::temp_directory_path() / fs::unique_path("lumivex_opener_%%%%-%%%%")),
          m_record(m_folder / "record.txt"), m_old_path(std::getenv("PATH"))
    {
        fs::create_directories(m_folder / "bin");
        const fs::path script = m_folder / "bin" / "xdg-open";
        // The script changes into the folder and writes the argument count, then each argument,
        // one per line, to record.tmp, then renames it to record.txt, so record() never reads a
        // half-written file; printf '%s' prints the arguments as they are.
        write_file(script, "#!/bin/sh\ncd '" + m_folder.string() + "'\nprintf '%s\\n' \"$#\" \"$@\" > record.tmp\nmv record.tmp record.txt\n");
        // owner_all includes the execute bit; without it the script could not be run as xdg-open.
        fs::permissions(script, fs::owner_all);
        // Putting the bin folder first makes an xdg-open lookup through PATH find this script
        // before any other; the destructor puts the saved PATH back.
        setenv("PATH", ((m_folder / "bin").string() + ":" + m_old_path).c_str(), 1);
    }
    ~opener_shim_t()
    {
        setenv("PATH", m_old_path.c_str(), 1);
        // The error_code overload keeps remove_all from throwing inside the destructor.
        boost::system::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    // What the opener recorded, waiting a while for it to run; empty when it never ran.
    std::string record(int wait_ms) const
    {
        // Polls until the record exists or wait_ms has passed; the second exists check decides, so
        // a timeout yields an empty string instead of a failure.
        wxtest::wait_until([this] { return fs::exists(m_record); }, wait_ms);
        return fs::exists(m_record) ? read_file(m_record) : std::string();
    }
    // Called before each case so record() only sees what that case's run wrote.
    void clear() const { fs::remove(m_record); }
    const fs::path& folder() const { return m_folder; }

private:
    fs::path m_folder;
    fs::path m_record;
    std::string m_old_path;
};

void press(wxDialog& dialog, wxWindowID id)
{
    // ASSERT_NE returns only from press itself, so the calling test carries on after a missing
    // button and fails later on its own checks.
    auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
    ASSERT_NE(button, nullptr);
    // Clicks the middle of the button's client area, for example (40, 15) for an 80 by 30 button.
    wxtest::click(button, wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
}

// Start-up's part with a real main window: a fresh controller whose settings point the
// check at the test server.
class ReleaseCheckWindow : public ::testing::Test {
protected:
    // One HTTPS server serves the whole suite; SetUp clears its request log so each test only sees
    // its own requests.
    static void SetUpTestSuite() { shared = new https_server_t; }
    // exchange nulls the shared pointer while deleting the server it held.
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }

    void SetUp() override { server.clear_log(); }
    void TearDown() override { close_main_window(); }

    // The controller and its main window, made as start-up makes them.
    void open_main_window(const std::string& list_address, const std::string& page)
    {
        // A new controller for each opening, so settings written in an earlier case do not carry
        // over.
        manager = std::make_unique<app::app_manager_t>(nullptr);
        manager->settings[app::settings_key::release_list_url] = list_address;
        manager->settings[app::settings_key::update_ca_file] = server.ca_file();
        // An empty page leaves the page setting as the new controller has it.
        if (!page.empty())
            manager->settings[app::settings_key::release_page_url] = page;
        frame = new app::MainFrame(manager.get(), "Lumivex", wxPoint(40, 40), wxSize(600, 400), 0,
                                   wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
        // close_main_window tests this pointer; the window's close handling sets it to null, which
        // the slow-server test checks.
        manager->main_frame = frame;
        frame->Show();
        // Reset so each case can expect exactly one end callback.
        after = 0;
    }
    // The callback counts how often the check reports that it has finished; the tests wait for the
    // count to leave zero.
    void start() { app::start_release_check_over(frame, *manager, [this] { ++after; }); }
    void close_main_window()
    {
        // Closes only a window that is still the controller's main window, so one already closed
        // is not closed again; the pump lets the close events run before the controller is
        // destroyed.
        if (frame && manager && manager->main_frame) {
            frame->Close(true);
            wxtest::pump(100);
        }
        frame = nullptr;
        manager.reset();
    }
    // Empty when the check stored no answer; any_cast throws if the value is held as some type
    // other than int.
    std::optional<int> stored() const
    {
        const auto entry = manager->settings.find(app::settings_key::release_update);
        if (entry == manager->settings.end())
            return std::nullopt;
        return boost::any_cast<int>(entry->second);
    }

    static inline https_server_t* shared = nullptr;
    // Bound when the fixture is constructed, which happens after SetUpTestSuite has created the
    // shared server.
    https_server_t& server = *shared;
    std::unique_ptr<app::app_manager_t> manager;
    app::MainFrame* frame = nullptr;
    int after = 0;
};

TEST_F(ReleaseCheckWindow, EachListAndAnswerStoresTheVersionTheNextCheckComparesAgainst)
{
    // One opener for all cases; clear() empties its record before each case.
    opener_shim_t opener;
    // A shell that took the page apart would make the file "made" in the shim's folder.
    const std::string page =
        "https://h.test/releases?v=4.15.2&from='lumivex'&x=$(touch${IFS}" + (opener.folder() / "made").string() + ")";
    struct release_case {
        const char* name;
        std::string list;           // the list file served; empty: the address answers 404
        std::function<void(wxDialog&)> answer; // empty: no box may show
        int stored;
        bool opened;
    };
    // Turns a button id into an answer that presses that button in the dialog.
    const auto answer = [](wxWindowID id) { return [id](wxDialog& d) { press(d, id); }; };
    const release_case cases[] = {
        {"newest equals the program", release_list({"4.12.0", "4.13.0"}), {}, program, false},
        {"no release at all", release_list({}), {}, program, false},
        {"only older releases", release_list({"4.12.9", "3.99.0"}), {}, program, false},
        {"unreadable versions count for nothing", release_list({"4.14", "4.x.0", "4.256.0", ""}), {}, program, false},
        {"404 page", "", {}, program, false},
        {"text without release_list", "<releases><release version=\"9.0.0\"/></releases>", {}, program, false},
        {"not XML", "release 9.0.0 is out", {}, program, false},
        {"skip: the newest wherever it stands", release_list({"4.14.0", "4.15.2", "4.13.5"}), answer(wxID_NO), 0x40F02,
         false},
        {"remind me later", release_list({"4.14.0"}), answer(wxID_CANCEL), program, false},
        {"Escape", release_list({"4.14.0"}),
         [](wxDialog& d) {
             // The dialog needs the input focus for the Escape key press to reach it.
             wxtest::give_input_focus(&d);
             wxtest::press_key(WXK_ESCAPE);
         },
         program, false},
        {"close box", release_list({"4.14.0"}), [](wxDialog& d) { d.Close(); }, program, false},
        {"download", release_list({"4.14.0"}), answer(wxID_YES), program, true},
    };
    for (const release_case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear_log();
        opener.clear();
        // With no list the case asks for a path the server never got a file for.
        const bool missing = c.list.empty();
        if (!missing)
            server.add_file("release_list.xml", c.list);
        open_main_window(server.base() + (missing ? "/wp/download/updates/missing.xml" : list_path), page);
        // Set from inside the modal answer, so it tells whether the dialog showed.
        bool asked = false;
        // The answer is armed before start() because the dialog runs its own loop.
        if (c.answer)
            wxtest::answer_next_modal(
                [&](wxDialog& dialog) {
                    asked = true;
                    EXPECT_EQ(dialog.GetTitle(), "Update Available");
                    EXPECT_EQ(dialog.GetParent(), frame);
                    c.answer(dialog);
                },
                20000);
        start();
        // Waits for the one end callback, at most 20 seconds.
        ASSERT_TRUE(wxtest::wait_until([this] { return after > 0; }, 20000));
        // Gives a late dialog or opener run time to show up before the checks.
        wxtest::pump(200);
        EXPECT_EQ(asked, bool(c.answer));
        EXPECT_EQ(after, 1);
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(server.log(), std::vector<std::string>{std::string("GET ") +
                                                         (missing ? "/wp/download/updates/missing.xml" : list_path)});
        // Only a case that expects the page to open waits long for it; the others wait 300 ms for
        // an unexpected run. "1" followed by the page means exactly one argument, passed on
        // unchanged.
        EXPECT_EQ(opener.record(c.opened ? 10000 : 300), c.opened ? "1\n" + page + "\n" : "");
        close_main_window();
    }
    EXPECT_FALSE(fs::exists(opener.folder() / "made")) << "the page went through a shell";
}

TEST_F(ReleaseCheckWindow, PageThatIsNoWebAddressIsNotOpened)
{
    opener_shim_t opener;
    server.add_file("release_list.xml", release_list({"4.14.0"}));
    // None of these pages is opened even though Download is pressed, and the stored answer stays
    // the program's version.
    for (const std::string page : {"--help", "file:///etc/passwd", "http://h.test/plain"}) {
        SCOPED_TRACE(page);
        wxLogNull quiet; // the refusal is logged as an error
        open_main_window(server.base() + list_path, page);
        wxtest::answer_next_modal([](wxDialog& dialog) { press(dialog, wxID_YES); }, 20000);
        start();
        ASSERT_TRUE(wxtest::wait_until([this] { return after > 0; }, 20000));
        EXPECT_EQ(stored(), program);
        EXPECT_EQ(opener.record(500), "");
        close_main_window();
    }
}

TEST_F(ReleaseCheckWindow, ClosingTheMainWindowWhileTheListIsOnItsWayShowsNothing)
{
    // The server answers three seconds after the request, with a newer release.
    server.add_file("release_list.xml", release_list({"9.0.0"}));
    open_main_window(server.base() + "/slow", "");
    start();
    // Waits until the request has reached the server, so the window is closed while the reply is
    // still pending.
    ASSERT_TRUE(server.wait_for("GET /slow", 1));
    frame->Close(true);
    // The window's own close handling ran as well: it let go of the controller.
    EXPECT_EQ(manager->main_frame, nullptr);
    // Cleared so TearDown does not close the destroyed window again.
    frame = nullptr;
    wxtest::pump(5000); // a modal box here would be ended by the watchdog and fail the test
    EXPECT_EQ(after, 0);
    // Nothing was stored: the callback never ran and no answer reached the settings.
    EXPECT_FALSE(stored());
}

TEST_F(ReleaseCheckWindow, DownloadSettingsFromTheMenuApplyToTheSharedClient)
{
    open_main_window("", "");
    // Both settings are removed, so start() runs without a list address and without the
    // certificate file.
    manager->settings.erase(app::settings_key::release_list_url);
    manager->settings.erase(app::settings_key::update_ca_file);
    start();
    // start() leaves the controller with a shared HTTP client, the one the menu's settings must
    // reach.
    ASSERT_NE(manager->http_client, nullptr);
    server.add_file("small.txt", "hello");
    // The reply is read as soon as get returns, so the callback has to have run by then.
    const auto fetch = [this] {
        reply_t reply;
        manager->http_client->get(server.base(), "files/small.txt", [&](int code, const std::string&, const std::string& body) {
            reply = {code, {}, body};
        });
        return reply;
    };
    EXPECT_EQ(fetch().code, 60) << "the test server's certificate is trusted only through the setting";

    const std::string list = server.base() + list_path;
    wxtest::answer_next_modal([&](wxDialog& dialog) {
        std::vector<wxTextCtrl*> fields;
        for (wxWindow* child : dialog.GetChildren())
            if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                fields.push_back(text);
        ASSERT_EQ(fields.size(), 4u); // release list, release page, certificates, package list
        // Fields 0 and 2 are the list address and the certificate file; the other two keep their
        // values.
        fields[0]->SetValue(list);
        fields[2]->SetValue(server.ca_file());
        press(dialog, wxID_OK);
    });
    // The menu command goes straight through the frame's event handler; the settings dialog opens
    // modally inside ProcessEvent and is answered by the code armed above.
    wxCommandEvent menu(wxEVT_MENU, app::command_id::download_settings);
    menu.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(menu);

    EXPECT_EQ(boost::any_cast<std::string>(manager->settings[app::settings_key::release_list_url]), list);
    EXPECT_EQ(boost::any_cast<std::string>(manager->settings[app::settings_key::update_ca_file]), server.ca_file());
    // With the certificate file set through the dialog, the same request through the same client
    // now succeeds.
    const reply_t after_ok = fetch();
    EXPECT_EQ(after_ok.code, 0);
    EXPECT_EQ(after_ok.body, "hello");
}

} // namespace
