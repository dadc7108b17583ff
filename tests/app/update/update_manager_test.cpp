/*
 * Tests the package update check against the suite's HTTPS server and a temporary standard
 * library. It covers fetching the package list, offering packages not yet installed, downloading
 * and installing the chosen ones, reporting a failure in a message box, and stopping when the
 * address is not HTTPS or the check is cancelled. The fixture builds update_manager_t with a
 * type-to-folder map that sends "material" to the library's Materials folder, records message
 * boxes instead of showing them, and runs each download job on a thread of its own with a
 * recorder_t as the progress dialog. check() starts an update, runs the one call it queues on the
 * GUI thread and returns the stats if the callback ran.
 */
#include "app/update/update_manager.h"

#include "app/core/jobs/message_box.h"
#include "app/update/package_test_support.h"
#include "app/update/update_test_support.h"

#include <deque>
#include <map>
#include <optional>

namespace {

using namespace update_test;
using namespace package_test;

// The check with its windows replaced: queued calls run when the test pumps them, the
// download dialog's choice is the test's, and the download runs on a thread of its own as
// behind the progress dialog.
class UpdateManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = new https_server_t; }
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }
    void SetUp() override
    {
        server.clear_log();
        // Each box is recorded as "caption: message" and answered OK; the previous handler is kept
        // so TearDown can restore it.
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.push_back((caption + ": " + message).utf8_string());
            return wxOK;
        });
        manager = make_manager(server.base() + "/files/package_list.xml");
    }
    void TearDown() override { app::set_message_box_handler(previous_box); }

    std::unique_ptr<app::update_manager_t> make_manager(const std::string& address)
    {
        // The client trusts only the test server's CA file.
        auto client = std::make_shared<http_client_t>(http_options_t{server.ca_file()});
        app::package_ui_t ui{gui_calls.poster(),
                             [this](const std::vector<app::package_record_t>& offered) {
                                 // The offered URLs are rewritten on each showing; with no
                                 // `choose` set, every offered package is accepted.
                                 offered_urls.clear();
                                 for (const auto& p : offered)
                                     offered_urls.push_back(p.url);
                                 ++dialogs;
                                 return choose ? choose(offered) : offered;
                             },
                             [this](std::int64_t range, const std::function<void(app::job_progress_t&)>& job) {
                                 ranges.push_back(range);
                                 // The join returns only after the job ends, like a modal progress
                                 // dialog; `ranges` keeps the range each download was started
                                 // with.
                                 std::thread(job, std::ref(progress)).join();
                             }};
        return std::make_unique<app::update_manager_t>(
            address,
            [this](const std::string& type) { return type == "material" ? library.materials() : fs::path(); },
            client, std::move(ui));
    }

    // Starts a check and runs what it queues; the result when the callback ran.
    std::optional<app::package_stats_t> check(unsigned int version, bool blocking = false,
                                              std::chrono::milliseconds limit = 20s)
    {
        std::optional<app::package_stats_t> result;
        // Each test can run the same check with and without `blocking`.
        manager->update(version, [&](app::package_stats_t stats) { result = stats; }, blocking);
        gui_calls.run_next(limit);
        return result;
    }

    void serve_list(const std::string& packages, const std::string& version = "1.0.0", const std::string& extra = "")
    {
        // `extra` goes after the closing tag, which is where the tests put a server element with a
        // root_url.
        server.add_file("package_list.xml", "<package_list version='" + version + "'>" + packages + "</package_list>" + extra);
    }
    std::string package_element(const std::string& name, const std::string& version, const std::string& bytes)
    {
        // The archive is served under its own name, and the size attribute is its exact byte
        // count.
        server.add_file(name + ".zip", bytes);
        return "<package type='material' url='" + name + ".zip' version='" + version + "' size='" +
               std::to_string(bytes.size()) + "'/>";
    }

    static inline https_server_t* shared = nullptr;
    https_server_t& server = *shared;
    library_t library;
    std::unique_ptr<app::update_manager_t> manager;
    app::message_box_handler_t previous_box;
    std::vector<std::string> boxes;
    gui_calls_t gui_calls;
    std::function<std::vector<app::package_record_t>(const std::vector<app::package_record_t>&)> choose;
    std::vector<std::wstring> offered_urls;
    int dialogs = 0;
    std::vector<std::int64_t> ranges;
    recorder_t progress;
};

TEST_F(UpdateManager, OffersDownloadsAndInstallsTheChosenPackages)
{
    // "old" is already installed at the version the list offers, so only a and b are offered.
    fs::create_directories(library.materials() / "old");
    write_file(library.materials() / "old" / "version", "1.0.0");
    serve_list(package_element("a", "1.0.0", package_zip("a", "1.0.0")) +
               package_element("old", "1.0.0", package_zip("old", "1.0.0")) +
               package_element("b", "1.1.0", package_zip("b", "1.1.0")));
    for (const bool blocking : {false, true}) {
        fs::remove_all(library.materials() / "a");
        fs::remove_all(library.materials() / "b");
        const auto stats = check(0, blocking);
        ASSERT_TRUE(stats) << blocking;
        EXPECT_EQ(offered_urls, (std::vector<std::wstring>{L"a.zip", L"b.zip"}));
        EXPECT_EQ(stats->offered, 2u);
        EXPECT_EQ(stats->downloaded, 2u);
        EXPECT_FALSE(stats->failed);
        // The list's 1.0.0 is reported as 0x10000, and b's 1.1.0, the newest package, as 0x10100.
        EXPECT_EQ(stats->list_version, 0x10000u);
        EXPECT_EQ(stats->highest_version, 0x10100u);
        EXPECT_EQ(read_file(library.materials() / "b" / "version"), "1.1.0\n");
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdateManager, ListVersionNotAboveTheGivenOneEndsWithoutDialogOrCallback)
{
    serve_list(package_element("a", "1.0.0", package_zip("a", "1.0.0")), "1.2.0");
    // A list version equal to or below the given one (1.2.0 is 0x10200) is still fetched, but the
    // callback never runs.
    for (const unsigned int version : {0x10200u, 0x10300u}) {
        EXPECT_FALSE(check(version)) << version;
        EXPECT_TRUE(server.wait_for("GET /files/package_list.xml", 1)); // it was fetched
        server.clear_log();
    }
    serve_list(package_element("a", "1.0.0", package_zip("a", "1.0.0")), "");
    EXPECT_FALSE(check(0)); // a list without a version never leads anywhere
    EXPECT_EQ(dialogs, 0);
}

TEST_F(UpdateManager, AnUnreadableListReportsTheGivenVersion)
{
    // A reply that is not a package list ends with the given version reported and no dialog.
    server.add_file("package_list.xml", "<html><body>Service unavailable</body></html>");
    const auto stats = check(0x10203);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->list_version, 0x10203u);
    EXPECT_EQ(stats->offered, 0u);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(UpdateManager, CancellingTheDialogDownloadsNothing)
{
    serve_list(package_element("a", "1.0.0", package_zip("a", "1.0.0")));
    // Returning no packages is how cancelling the dialog looks to the manager.
    choose = [](const std::vector<app::package_record_t>&) { return std::vector<app::package_record_t>{}; };
    const auto stats = check(0);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->offered, 1u);
    EXPECT_EQ(stats->downloaded, 0u);
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(server.count("GET /files/a.zip"), 0u);
}

TEST_F(UpdateManager, AFailureIsReportedWithThePackageAndMarksTheResult)
{
    // gone.zip is not served, so its download gets a 404 while a.zip still installs.
    serve_list(package_element("a", "1.0.0", package_zip("a", "1.0.0")) +
               "<package type='material' url='gone.zip' version='1.0.0' size='10'/>");
    const auto stats = check(0);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->downloaded, 1u);
    EXPECT_TRUE(stats->failed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Error: The package \"gone.zip\" could not be installed: "), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("404"), std::string::npos) << boxes[0];
}

TEST_F(UpdateManager, ArchivesComeFromTheListsHttpsRoot)
{
    server.add_file("a.zip", package_zip("a", "1.0.0"));
    const std::string a = "<package type='material' url='a.zip' version='1.0.0'/>";
    // The stream address serves the same files: a root that is taken shows in the log.
    serve_list(a, "1.0.0", "<server root_url='" + server.base() + "/stream'/>");
    ASSERT_TRUE(check(0));
    EXPECT_EQ(server.count("GET /stream/a.zip"), 1u);
    fs::remove_all(library.materials() / "a");
    server.clear_log();
    // With a plain http root, the archive is fetched from the list's own folder and no plain
    // connection is made.
    serve_list(a, "1.0.0", "<server root_url='http://127.0.0.1:" + std::to_string(server.plain_port()) + "/stream'/>");
    ASSERT_TRUE(check(0));
    EXPECT_EQ(server.count("GET /files/a.zip"), 1u); // a plain root is not taken: the list's folder is
    EXPECT_EQ(server.count("PLAIN connection"), 0u);
}

TEST_F(UpdateManager, NothingRunsWithoutAnHttpsListAddress)
{
    // An empty address, a plain http one and one without a scheme.
    for (const std::string address : {"", "http://127.0.0.1/files/package_list.xml", "127.0.0.1/files/package_list.xml"}) {
        manager = make_manager(address);
        EXPECT_FALSE(manager->has_list_address()) << address;
        // Nothing is expected to be queued, so a short limit is enough.
        EXPECT_FALSE(check(0, true, 200ms)) << address;
    }
    EXPECT_TRUE(server.log().empty());
}

TEST_F(UpdateManager, CancelDropsAFetchInProgress)
{
    manager = make_manager(server.base() + "/stall");
    manager->update(0, [](app::package_stats_t) { ADD_FAILURE() << "no callback after cancel"; }, false);
    // The request must reach the server before the cancel, so that the cancel drops a fetch
    // already in progress.
    ASSERT_TRUE(server.wait_for("GET /stall", 1));
    manager->cancel();
    EXPECT_FALSE(gui_calls.wait_for_call(500ms));
}

} // namespace
