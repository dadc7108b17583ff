/*
 * Tests start-up's release check as it runs through the application manager: which version it
 * compares against, what it stores under "release update", and when the standard-library check
 * chained after it runs. The fixture points the manager's settings at the suite's HTTPS server and
 * its CA file. run_check starts the check with a counting box and runs the one call it queues on
 * the GUI thread. Settings are boost::any values read back by key, and the tests compare them as
 * optional ints.
 */
#include "app/update/release_startup.h"
#include "app/update/package_startup.h"

#include "app/core/application/app_manager.h"
#include "app/core/core_test_support.h"
#include "app/core/document/app_keys.h"

#include "app/update/update_test_support.h"

#include <boost/any.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>

namespace {

using namespace update_test;
using app::release_answer_t;

class ReleaseStartup : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = new https_server_t; }
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }
    // Runs before every test because the cases change settings; it resets the list address and CA
    // file and clears the shared server's log.
    void SetUp() override
    {
        server.clear_log();
        manager.settings[app::settings_key::release_list_url] =
            server.base() + "/wp/download/updates/release_list.xml";
        manager.settings[app::settings_key::update_ca_file] = server.ca_file();
    }

    // Starts the check and runs the calls it queues to the GUI thread; the standard-library
    // check after it only counts.
    void run_check(release_answer_t answer, std::chrono::milliseconds limit = 20s)
    {
        // The page-opening hook ignores its address, since these tests only count asks.
        app::release_ui_t ui{gui_calls.poster(),
                             [this, answer] {
                                 ++asked;
                                 return answer;
                             },
                             [](const std::string&) {}};
        // The third argument is what start-up runs after the check; here it only counts, so each
        // case can require exactly one run.
        app::start_release_check(manager, std::move(ui), [this] { ++after; });
        gui_calls.run_next(limit);
    }
    std::optional<int> stored() const
    {
        const auto entry = manager.settings.find(app::settings_key::release_update);
        if (entry == manager.settings.end())
            return std::nullopt;
        // boost::any_cast throws bad_any_cast if the stored value is not an int.
        return boost::any_cast<int>(entry->second);
    }

    static inline https_server_t* shared = nullptr;
    https_server_t& server = *shared;
    app::app_manager_t manager{nullptr};
    gui_calls_t gui_calls;
    int asked = 0;
    int after = 0;
};

TEST_F(ReleaseStartup, ComparesAgainstTheLargerOfTheSkippedReleaseAndTheProgram)
{
    struct startup_case {
        const char* name;
        std::optional<boost::any> skipped; // the setting before the check
        release_answer_t answer;
        bool offered;
        int stored;
    };
    const int program = app::app_manager_t::program_version;
    server.add_file("release_list.xml", "<release_list><release version=\"4.14.0\"/></release_list>");
    // The list offers only 4.14.0 (0x40E00). Skipping stores that version; reminding or
    // downloading stores the program version. A stored skip equal to 4.14.0 leaves nothing newer,
    // so no box appears. A stored value that is not an int is treated as absent.
    const startup_case cases[] = {
        {"first start, skipped", std::nullopt, release_answer_t::skip, true, 0x40E00},
        {"first start, reminded", std::nullopt, release_answer_t::remind_later, true, program},
        {"this release skipped before", boost::any(0x40E00), release_answer_t::skip, false, 0x40E00},
        {"an older skip", boost::any(0x40C00), release_answer_t::remind_later, true, program},
        {"not an int", boost::any(std::string("4.20.0")), release_answer_t::download, true, program},
    };
    for (const startup_case& c : cases) {
        // Each case starts from its own setting rather than what the previous case stored.
        manager.settings.erase(app::settings_key::release_update);
        if (c.skipped)
            manager.settings[app::settings_key::release_update] = *c.skipped;
        asked = after = 0;
        run_check(c.answer);
        EXPECT_EQ(asked, c.offered ? 1 : 0) << c.name;
        EXPECT_EQ(stored(), c.stored) << c.name;
        EXPECT_EQ(after, 1) << c.name;
    }
    // Every case fetches the list exactly once.
    EXPECT_EQ(server.count("GET /wp/download/updates/release_list.xml"), std::size(cases));
}

// A port on which nothing listens: bound, read and closed again.
int closed_port()
{
    // The zeroed address leaves the port at 0, so bind lets the kernel pick a free loopback port.
    // getsockname reads it back, and after close nothing listens there, so connecting to it fails.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Start-up's two checks as the program chains them: the standard-library check follows the
// release check's answer (an error page is an answer too), and runs at once when no release
// list address is set; a release list that cannot be fetched ends the check without its
// callback, so nothing follows it. Only an answer is stored as "release update"; failures
// are logged, and nothing asks the user.
TEST_F(ReleaseStartup, TheStandardLibraryCheckFollowsAnAnswerOrAMissingAddress)
{
    struct outcome_case {
        const char* name;
        std::optional<std::string> release_list; // the "release list url", or none
        std::string package_path;                // on the server
        std::optional<int> release_update;       // stored afterwards
        std::optional<int> std_lib_version;      // stored afterwards; none: no standard-library check
        const char* logged;                      // a message that starts so, or nullptr
        std::size_t requests;                    // that reached the server
    };
    const int program = app::app_manager_t::program_version;
    const std::string offline = "https://127.0.0.1:" + std::to_string(closed_port()) + "/release_list.xml";
    server.add_file("release_list.xml", "<release_list><release version=\"4.13.0\"/></release_list>");
    // The package list's version 1.0.0 is what ends up stored as 0x10000 when the standard-library
    // check runs.
    server.add_file("package_list.xml", "<package_list version='1.0.0'></package_list>");
    // `requests` counts what reached the server: the package list alone (1) when there is no
    // release address, nothing when offline, the release fetch plus the package list (2) for an
    // error page or a success, and only the failing package fetch (1) in the last case, which
    // still stores 0.
    const outcome_case cases[] = {
        {"no release list url", std::nullopt, "/files/package_list.xml", std::nullopt, 0x10000,
         "No release list address is set", 1},
        {"offline", offline, "/files/package_list.xml", std::nullopt, std::nullopt,
         "The release list could not be fetched", 0},
        {"server error", server.base() + "/error", "/files/package_list.xml", program, 0x10000, nullptr, 2},
        {"success", server.base() + "/wp/download/updates/release_list.xml", "/files/package_list.xml", program,
         0x10000, nullptr, 2},
        {"the package list's server fails", std::nullopt, "/error", std::nullopt, 0, "The package list could not be read",
         1},
    };
    core_test::message_boxes_t boxes;
    for (const outcome_case& c : cases) {
        core_test::log_capture_t log;
        const auto logged = [&] {
            const auto messages = log.messages();
            return std::any_of(messages.begin(), messages.end(),
                               [&](const wxString& m) { return m.utf8_string().rfind(c.logged, 0) == 0; });
        };
        manager.settings.erase(app::settings_key::release_update);
        manager.settings.erase(app::settings_key::std_lib_version);
        manager.settings.erase(app::settings_key::release_list_url);
        if (c.release_list)
            manager.settings[app::settings_key::release_list_url] = *c.release_list;
        manager.settings[app::settings_key::package_list_url] = server.base() + c.package_path;
        // Dropping the manager's client, together with the fresh settings, keeps one case's client
        // out of the next.
        manager.http_client.reset();
        server.clear_log();
        int done = 0;
        // The update manager the standard-library check relies on; its chooser offers nothing, so
        // no package is ever chosen.
        app::make_update_manager(manager, {gui_calls.poster(), [](const auto&) { return std::vector<app::package_record_t>{}; },
                                           [](std::int64_t, const auto&) {}});
        app::release_ui_t ui{gui_calls.poster(), [this] { ++asked; return release_answer_t::remind_later; },
                             [](const std::string&) {}};
        app::start_release_check(manager, std::move(ui), [&] {
            // The chained step: the standard-library check answers as for an empty library and
            // counts its own completion in `done`.
            app::run_standard_library_check(manager, [] { return app::empty_library_answer_t{}; }, {}, [&] { ++done; });
        });
        if (c.std_lib_version) {
            ASSERT_TRUE(gui_calls.run_next(20s)) << c.name << ": the release check ends on the GUI thread";
            ASSERT_TRUE(gui_calls.run_next(20s)) << c.name << ": the package list arrives on the GUI thread";
        } else {
            // On the failure paths nothing reaches the GUI queue to wait on, so the test polls the
            // log for the expected line before confirming the queue stays empty.
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (!logged() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(20ms);
            EXPECT_FALSE(gui_calls.run_next(1s)) << c.name << ": nothing follows the failed fetch";
        }
        EXPECT_EQ(done, c.std_lib_version ? 1 : 0) << c.name;
        EXPECT_EQ(server.count("GET " + c.package_path), c.std_lib_version ? 1u : 0u) << c.name;
        EXPECT_EQ(server.log().size(), c.requests) << c.name;
        EXPECT_EQ(stored(), c.release_update) << c.name;
        const auto version = manager.settings.find(app::settings_key::std_lib_version);
        EXPECT_EQ(version == manager.settings.end() ? std::nullopt : std::optional<int>(boost::any_cast<int>(version->second)),
                  c.std_lib_version)
            << c.name;
        if (c.logged) {
            EXPECT_TRUE(logged()) << c.name;
        }
        // Both managers are dropped so the next case builds new ones from its own settings.
        manager.update_manager.reset();
        manager.release_manager.reset();
    }
    // No case reaches the release box or shows a message box.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
