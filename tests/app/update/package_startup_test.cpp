/*
 * Exercises the standard library's startup check and menu update through app::make_update_manager,
 * with a suite-wide HTTPS server serving a package list and m.zip. The fixture records every
 * message box as "caption: message" and installs a queue for GUI calls. It also installs a chooser
 * that takes the first offered package and a job runner that runs each job on its own thread and
 * joins it. Tests start work through run_standard_library_check or run_standard_library_update,
 * pump one queued GUI call, then inspect the counters, settings and library.
 */
#include "app/update/package_startup.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/update/package_test_support.h"
#include "app/update/update_test_support.h"

#include <boost/any.hpp>

#include <deque>
#include <optional>

namespace {

using namespace update_test;
using namespace package_test;

// The application's check and menu update over a package list of version 1.0.0 with one
// material package.
class PackageStartup : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = new https_server_t; }
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }
    void SetUp() override
    {
        // Every box is recorded and answered OK; the handler this replaces is restored in
        // TearDown.
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.push_back((caption + ": " + message).utf8_string());
            return wxOK;
        });
        auto& paths = manager.folders.paths;
        paths[app::path_key::std_lib] = library.std_lib();
        paths[app::path_key::mat] = "Materials";
        paths[app::path_key::env] = "Environments";
        paths[app::path_key::bkg] = "Backgrounds";
        paths[app::path_key::ast] = "Assets";
        // The list address and CA file point the update at the test server.
        manager.settings[app::settings_key::package_list_url] = server.base() + "/files/package_list.xml";
        manager.settings[app::settings_key::update_ca_file] = server.ca_file();
        server.add_file("m.zip", package_zip("m", "1.2.0"));
        // gone.zip is listed but never served, so downloading it fails; the chooser takes only the
        // first offered package.
        server.add_file("package_list.xml", "<package_list version='1.0.0'>"
                                            "<package type='material' url='m.zip' version='1.2.0'/>"
                                            "<package type='material' url='gone.zip' version='0.5.0'/>"
                                            "</package_list>");
    }
    void TearDown() override { app::set_message_box_handler(previous_box); }

    void make_manager()
    {
        app::make_update_manager(manager, {gui_calls.poster(),
                                           [this](const std::vector<app::package_record_t>& offered) {
                                               ++dialogs;
                                               // The user picks the first package.
                                               return std::vector<app::package_record_t>(offered.begin(), offered.begin() + 1);
                                           },
                                           [this](std::int64_t, const std::function<void(app::job_progress_t&)>& job) {
                                               // Joining at once makes each job finish, reporting
                                               // into the recorder, before the caller continues.
                                               std::thread(job, std::ref(progress)).join();
                                           }});
    }
    // Runs the first call the check queues, waiting up to `limit` for it.
    void pump(std::chrono::milliseconds limit = 20s)
    {
        // run_next waits up to `limit` for a queued call; the last test's 300 ms wait is how it
        // sees that nothing was queued.
        gui_calls.run_next(limit);
    }
    void start_check()
    {
        make_manager();
        app::run_standard_library_check(
            manager,
            [this] {
                ++asked;
                return answer;
            },
            [this] { ++rescans; }, [this] { ++done; });
        pump();
    }
    template <typename T>
    std::optional<T> setting(const plexo::ustring& key) const
    {
        const auto entry = manager.settings.find(key);
        if (entry == manager.settings.end())
            return std::nullopt;
        // Absent keys give nullopt; boost::any_cast throws if the stored value has another type.
        return boost::any_cast<T>(entry->second);
    }

    static inline https_server_t* shared = nullptr;
    https_server_t& server = *shared;
    library_t library;
    app::app_manager_t manager{nullptr};
    app::message_box_handler_t previous_box;
    std::vector<std::string> boxes;
    gui_calls_t gui_calls;
    recorder_t progress;
    app::empty_library_answer_t answer;
    int asked = 0, dialogs = 0, rescans = 0, done = 0;
};

TEST_F(PackageStartup, StartupCheckAsksAboutAnEmptyLibrary)
{
    struct check_case {
        const char* name;
        std::optional<boost::any> version; // "std lib version" before
        std::optional<bool> show;          // "show std lib empty" before
        const char* filled;                // a kind folder that holds a file, or nullptr
        app::empty_library_answer_t answer;
        bool asked;
        bool offered; // the check ran from version 0 (the recorded 1.0.0 equals the list's)
        std::optional<bool> show_after;
    };
    const boost::any recorded = 0x10000;
    // The recorded 1.0.0 equals the list version, so packages are offered only when the check
    // starts from 0: with no usable recorded version, or after OK to the empty-library question.
    // OK with the tick stores false, OK alone keeps the setting, Cancel stores nothing, false
    // skips the question, and any file in a kind folder means not empty.
    const check_case cases[] = {
        {"fresh installation", std::nullopt, std::nullopt, nullptr, {}, false, true, std::nullopt},
        {"version 0", boost::any(0), std::nullopt, nullptr, {}, false, true, std::nullopt},
        {"not an int", boost::any(std::string("1.0.0")), std::nullopt, nullptr, {}, false, true, std::nullopt},
        {"empty, OK and ticked", recorded, std::nullopt, nullptr, {true, true}, true, true, false},
        {"empty, OK", recorded, true, nullptr, {true, false}, true, true, true},
        {"empty, Cancel and ticked", recorded, std::nullopt, nullptr, {false, true}, true, false, std::nullopt},
        {"never ask again", recorded, false, nullptr, {true, false}, false, false, false},
        {"materials still there", recorded, std::nullopt, "Materials", {true, false}, false, false, std::nullopt},
        {"backgrounds still there", recorded, std::nullopt, "Backgrounds", {true, false}, false, false, std::nullopt},
        {"environments still there", recorded, std::nullopt, "Environments", {true, false}, false, false, std::nullopt},
    };
    for (const check_case& c : cases) {
        // Each case starts without either setting and with empty kind folders.
        manager.settings.erase(app::settings_key::std_lib_version);
        manager.settings.erase(app::settings_key::show_std_lib_empty);
        if (c.version)
            manager.settings[app::settings_key::std_lib_version] = *c.version;
        if (c.show)
            manager.settings[app::settings_key::show_std_lib_empty] = *c.show;
        for (const char* kind : {"Materials", "Environments", "Backgrounds"}) {
            fs::remove_all(library.std_lib() / kind);
            fs::create_directories(library.std_lib() / kind);
        }
        if (c.filled)
            write_file(library.std_lib() / c.filled / "user.mat", "x");
        answer = c.answer;
        asked = dialogs = rescans = done = 0;

        start_check();
        EXPECT_EQ(asked, c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(dialogs, c.offered ? 1 : 0) << c.name;
        EXPECT_EQ(rescans, c.offered ? 1 : 0) << c.name;
        EXPECT_EQ(done, c.offered ? 1 : 0) << c.name;
        EXPECT_EQ(setting<bool>(app::settings_key::show_std_lib_empty), c.show_after) << c.name;
        if (c.offered) {
            // After an offer the list version is recorded and m is installed; m is then removed so
            // the next case finds it missing.
            EXPECT_EQ(setting<int>(app::settings_key::std_lib_version), 0x10000) << c.name;
            EXPECT_TRUE(fs::exists(library.materials() / "m" / "version")) << c.name;
        }
        fs::remove_all(library.materials() / "m");
    }
}

TEST_F(PackageStartup, AFailedDownloadKeepsTheRecordedVersion)
{
    // The new list raises the version to 2.0.0 and lists only gone.zip, which the server lacks.
    server.add_file("package_list.xml", "<package_list version='2.0.0'>"
                                        "<package type='material' url='gone.zip' version='2.0.0'/>"
                                        "</package_list>");
    manager.settings[app::settings_key::std_lib_version] = 0x10000;
    // A user file keeps the library from counting as empty, so no question comes before the
    // download.
    write_file(library.materials() / "user.mat", "x");
    start_check();
    EXPECT_EQ(done, 1);
    // The failed download keeps the recorded 1.0.0 and shows one box naming the package.
    EXPECT_EQ(setting<int>(app::settings_key::std_lib_version), 0x10000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("gone.zip"), std::string::npos);
}

TEST_F(PackageStartup, MenuUpdateStoresTheHighestPackageVersion)
{
    make_manager();
    manager.settings[app::settings_key::std_lib_version] = 0x50000;
    app::run_standard_library_update(manager, [this] { ++rescans; });
    pump();
    // The menu update compares from version 0, so m is offered despite the recorded 0x50000.
    // Afterwards the highest package version, 1.2.0, is stored as 0x10200, not the list version.
    EXPECT_EQ(dialogs, 1); // from version 0, whatever is recorded
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(setting<int>(app::settings_key::std_lib_version), 0x10200);
    EXPECT_TRUE(boxes.empty());

    // Now nothing is newer: the menu says so and changes no setting.
    server.add_file("package_list.xml", "<package_list version='1.0.0'>"
                                        "<package type='material' url='m.zip' version='1.2.0'/>"
                                        "</package_list>");
    // With m installed at 1.2.0 nothing is newer, so no dialog or rescan runs, one warning appears
    // and the recorded 7 stays.
    manager.settings[app::settings_key::std_lib_version] = 7;
    app::run_standard_library_update(manager, [this] { ++rescans; });
    pump();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Warning: No updates available for download"}));
    EXPECT_EQ(setting<int>(app::settings_key::std_lib_version), 7);
}

TEST_F(PackageStartup, WithoutAListAddressTheMenuSaysSoAndNothingRuns)
{
    manager.settings.erase(app::settings_key::package_list_url);
    make_manager();
    server.clear_log();
    // Without a list address the menu update shows its box at once, before any pump.
    app::run_standard_library_update(manager, {});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("No standard library package list"), std::string::npos);
    // The check queues nothing, so the short pump finds no call, done is never reached and the
    // server sees no request.
    app::run_standard_library_check(manager, [this] { ++asked; return answer; }, {}, [this] { ++done; });
    pump(300ms);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(server.log().empty());
}

} // namespace
