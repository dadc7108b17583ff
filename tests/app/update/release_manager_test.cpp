/*
 * Tests the release check: how a release list reply becomes an offer, a reported version and
 * possibly an opened download page, how message-box buttons map to the three answers, how a list
 * address is split, and how fetches from a local HTTPS server end when they succeed, fail, are
 * cancelled or outlive their manager. check_t builds a release_manager_t whose hooks post to a
 * gui_queue_t and record every ask, opened page and reported version. Calls the manager posts run
 * only when a test pumps that queue, which stands in for the GUI thread. The HTTPS fixture shares
 * one server across the suite and clears its request log before each test.
 */
#include "app/update/release_manager.h"

#include "app/core/core_test_support.h"
#include "app/update/version_number.h"

#include "app/update/update_test_support.h"

#include <deque>

namespace {

using namespace update_test;
using app::release_answer_t;

// The download page the manager is built with; a "download" answer is expected to open exactly
// this string.
constexpr const char* page = "https://example.test/download?release=new&os=linux x64";
// The path the server logs for the list request, used both to build the address and to check the
// log.
constexpr const char* list_path = "/wp/download/updates/release_list.xml";

// The GUI thread's queue of calls, run by the test when it pumps.
class gui_queue_t {
public:
    // Called from the manager's worker thread; the notify wakes a pump or wait_queued that is
    // already waiting.
    void post(std::function<void()> call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
        m_changed.notify_all();
    }
    // Only waits, without running anything, so a test can see that a reply was queued and then
    // destroy the manager before the queued call runs.
    bool wait_queued(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return !m_calls.empty(); });
    }
    // Waits up to `limit` for a call, then runs every queued call; the number run.
    int pump(std::chrono::milliseconds limit)
    {
        std::deque<std::function<void()>> calls;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, limit, [this] { return !m_calls.empty(); });
            // The calls are taken out under the lock and run outside it, so a call that posts
            // again neither deadlocks on the mutex nor runs in this pump; it waits in m_calls for
            // the next one.
            calls.swap(m_calls);
        }
        for (auto& call : calls)
            call();
        // Returns 0 when the limit passes with nothing queued, which the tests read as "nothing
        // reached the GUI thread".
        return static_cast<int>(calls.size());
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
};

// A release check whose box answers `answer` and which records what it did.
struct check_t {
    // The manager is built from ui(), whose hooks capture this; it is declared last, so it is
    // constructed after and destroyed before the members those hooks touch.
    explicit check_t(std::string list_address, std::shared_ptr<http_client_t> client = {},
                     release_answer_t answer = release_answer_t::remind_later)
        : answer(answer), manager(std::move(list_address), page, std::move(client), ui())
    {
    }
    app::release_ui_t ui()
    {
        // The three hooks, in order: post a call to the GUI queue, show the box (counted, answered
        // with `answer`), and open a page (recorded).
        return {[this](std::function<void()> call) { gui.post(std::move(call)); },
                [this] {
                    ++asked;
                    return answer;
                },
                [this](const std::string& address) { opened.push_back(address); }};
    }
    std::function<void(int)> callback()
    {
        // Records each version the check ends with; a check that ends without its callback leaves
        // results empty.
        return [this](int version) { results.push_back(version); };
    }

    gui_queue_t gui;
    release_answer_t answer;
    int asked = 0;
    std::vector<std::string> opened;
    std::vector<int> results;
    app::release_manager_t manager;
};

std::string release_list(std::initializer_list<const char*> versions)
{
    // One release element per version, in the order given, inside a release_list root.
    std::string list = "<?xml version=\"1.0\"?>\n<release_list>\n";
    for (const char* v : versions)
        list += std::string("  <release version=\"") + v + "\"/>\n";
    return list + "</release_list>\n";
}

TEST(ReleaseCheck, OffersOnlyANewerReleaseAndAnswersWithTheNextVersion)
{
    const int current = 0x40D00; // 4.13.0
    struct offer_case {
        const char* name;
        std::string reply;
        release_answer_t answer;
        bool offered;
        int result;
        bool opened;
    };
    // `result` is the version the callback gets: the newest release when the answer is skip,
    // otherwise the current one. The middle case shows that list order does not matter: 4.15.2
    // wins and comes back as 0x40F02. Only a download answer opens the page. 5.x.0 and 4.256.0
    // count as unreadable here, as does a release with no version.
    const offer_case cases[] = {
        {"newest equals the current", release_list({"4.12.0", "4.13.0"}), release_answer_t::skip, false, current, false},
        {"no releases", "<release_list/>", release_answer_t::skip, false, current, false},
        {"only older ones", release_list({"4.12.9", "3.99.0"}), release_answer_t::skip, false, current, false},
        {"skip, newest in the middle", release_list({"4.14.0", "4.15.2", "4.14.9"}), release_answer_t::skip, true,
         0x40F02, false},
        {"skip, newest first", release_list({"5.0.0", "4.14.0"}), release_answer_t::skip, true, 0x50000, false},
        {"download", release_list({"4.13.0", "4.13.1"}), release_answer_t::download, true, current, true},
        {"remind me later", release_list({"4.13.1"}), release_answer_t::remind_later, true, current, false},
        {"unreadable versions count as none",
         "<release_list><release/><release version=\"5.x.0\"/><release version=\"4.256.0\"/></release_list>",
         release_answer_t::skip, false, current, false},
        {"unreadable beside a newer one",
         "<release_list><release version=\"bad\"/><release version=\"4.13.7\"/></release_list>",
         release_answer_t::skip, true, 0x40D07, false},
        {"an error page", "<html><body>no such page</body></html>", release_answer_t::skip, false, current, false},
        {"no XML at all", "release 9.0.0", release_answer_t::skip, false, current, false},
        {"another top-level element", "<releases><release version=\"9.0.0\"/></releases>", release_answer_t::skip,
         false, current, false},
        {"releases nested deeper", "<release_list><old><release version=\"9.0.0\"/></old></release_list>",
         release_answer_t::skip, false, current, false},
        {"empty reply", "", release_answer_t::skip, false, current, false},
    };
    for (const offer_case& c : cases) {
        // The reply goes straight to on_release_list, so no client is needed, and the results are
        // checked at once without pumping the GUI queue.
        check_t check("https://127.0.0.1:1/list.xml", nullptr, c.answer);
        check.manager.on_release_list(c.reply, current, check.callback());
        EXPECT_EQ(check.asked, c.offered ? 1 : 0) << c.name;
        EXPECT_EQ(check.results, std::vector<int>{c.result}) << c.name;
        EXPECT_EQ(check.opened, c.opened ? std::vector<std::string>{page} : std::vector<std::string>{}) << c.name;
    }
}

TEST(ReleaseCheck, SkippedVersionIsNotOfferedAgain)
{
    check_t check("https://127.0.0.1:1/list.xml", nullptr, release_answer_t::skip);
    const std::string list = release_list({"4.14.0"});
    check.manager.on_release_list(list, 0x40D00, check.callback());
    ASSERT_EQ(check.results, std::vector<int>{0x40E00});
    // Passing the skipped version back as the current one leaves nothing newer in the list, so the
    // box is not shown again and the same version is reported.
    check.manager.on_release_list(list, check.results.back(), check.callback());
    EXPECT_EQ(check.asked, 1);
    EXPECT_EQ(check.results, (std::vector<int>{0x40E00, 0x40E00}));
}

TEST(ReleaseCheck, BoxAnswersMapToTheThreeChoices)
{
    core_test::message_boxes_t boxes; // keeps the seam's previous handler
    // Yes is download, No is skip, and Cancel or any other button, such as OK here, is remind
    // later.
    for (const auto& [button, answer] : {std::pair{wxYES, release_answer_t::download},
                                         std::pair{wxNO, release_answer_t::skip},
                                         std::pair{wxCANCEL, release_answer_t::remind_later},
                                         std::pair{wxOK, release_answer_t::remind_later}}) {
        long style = 0;
        wxString caption;
        app::set_message_box_handler([&](const wxString&, const wxString& c, long s) {
            caption = c;
            style = s;
            return button;
        });
        EXPECT_EQ(app::ask_with_message_box(), answer) << button;
        EXPECT_EQ(caption, "Update Available");
        // The box must offer both the Yes/No pair and Cancel.
        EXPECT_EQ(style & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
    }
}

TEST(ReleaseCheck, AddressIsSplitSoThatTheClientJoinsItBack)
{
    for (const std::string address : {"https://h.test/wp/download/updates/release_list.xml",
                                      "https://h.test:8443/a?b=c/d", "https://h.test/", "https://user@h.test/x//y"}) {
        const auto [server, path] = app::split_address(address);
        EXPECT_EQ(server + "/" + path, address);
        EXPECT_EQ(server.find('/', 8), std::string::npos) << address;
    }
    // An address with no path at all comes back whole as the server part.
    EXPECT_EQ(app::split_address("https://h.test").first, "https://h.test");
}

class ReleaseCheckOverHttps : public ::testing::Test {
protected:
    // Trusts the suite server's CA file; `stall` is passed through as the client's stall time.
    std::shared_ptr<http_client_t> trusting_client(std::chrono::seconds stall = 30s)
    {
        http_options_t options;
        options.ca_file = server.ca_file();
        options.stall_time = stall;
        return std::make_shared<http_client_t>(options);
    }
    // Waits until the log holds a line that starts with `start`.
    bool logged(const std::string& start)
    {
        // The failure is logged from the worker thread, so the log is polled for up to 20 seconds.
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            for (const wxString& m : log.messages())
                if (m.utf8_string().rfind(start, 0) == 0)
                    return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // One server for the whole suite; SetUp clears its log so each test sees only its own
    // requests.
    static void SetUpTestSuite() { shared = new https_server_t; }
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }
    void SetUp() override { server.clear_log(); }

    static inline https_server_t* shared = nullptr;
    https_server_t& server = *shared;
    core_test::log_capture_t log;
};

TEST_F(ReleaseCheckOverHttps, FetchesTheListFromTheConfiguredAddress)
{
    server.add_file("release_list.xml", release_list({"4.13.0", "4.14.1"}));
    check_t check(server.base() + list_path, trusting_client(), release_answer_t::skip);
    check.manager.update(0x40D00, check.callback());
    // The fetch runs off the GUI thread; the single queued call is what asks and reports, so
    // 4.14.1 comes back as 0x40E01 only after the pump.
    ASSERT_EQ(check.gui.pump(20s), 1);
    EXPECT_EQ(check.asked, 1);
    EXPECT_EQ(check.results, std::vector<int>{0x40E01});
    EXPECT_EQ(server.log(), std::vector<std::string>{std::string("GET ") + list_path});
}

TEST_F(ReleaseCheckOverHttps, ErrorPageEndsWithTheVersionGiven)
{
    // A missing file gives an error page, which counts as an answer: the given version is reported
    // and nobody is asked.
    check_t check(server.base() + "/wp/missing.xml", trusting_client(), release_answer_t::skip);
    check.manager.update(0x40D00, check.callback());
    ASSERT_EQ(check.gui.pump(20s), 1);
    EXPECT_EQ(check.asked, 0);
    EXPECT_EQ(check.results, std::vector<int>{0x40D00});
}

TEST_F(ReleaseCheckOverHttps, ListThatCannotBeFetchedEndsSilently)
{
    server.add_file("release_list.xml", release_list({"9.0.0"}));
    struct failure_case {
        std::string address;
        bool trusted;
    };
    // An untrusted client against HTTPS, a plain http address and an address without a scheme;
    // none of them may put a request into the server log.
    const failure_case cases[] = {
        {server.base() + list_path, false},
        {"http://127.0.0.1:" + std::to_string(server.plain_port()) + list_path, true},
        {"127.0.0.1:" + std::to_string(server.https_port()) + list_path, true},
    };
    for (const failure_case& c : cases) {
        check_t check(c.address, c.trusted ? trusting_client() : std::make_shared<http_client_t>(),
                      release_answer_t::skip);
        check.manager.update(0x40D00, check.callback());
        ASSERT_TRUE(logged("The release list could not be fetched")) << c.address;
        // A failed fetch is only logged: no GUI call is queued, so the callback never runs.
        EXPECT_EQ(check.gui.pump(300ms), 0) << c.address;
        EXPECT_EQ(check.asked, 0) << c.address;
        EXPECT_TRUE(check.results.empty()) << c.address;
    }
    EXPECT_TRUE(server.log().empty());
}

TEST_F(ReleaseCheckOverHttps, WithoutAnAddressNoCheckRuns)
{
    // An empty address is logged, and the check neither queues a call nor sends a request.
    check_t check("", trusting_client());
    check.manager.update(0x40D00, check.callback());
    EXPECT_TRUE(logged("No release list address is set"));
    EXPECT_EQ(check.gui.pump(500ms), 0);
    EXPECT_TRUE(check.results.empty());
    EXPECT_TRUE(server.log().empty());
}

TEST_F(ReleaseCheckOverHttps, CancelWhileTheServerIsSlowShowsNothing)
{
    // The list arrives three seconds after the request; the cancel comes before that.
    server.add_file("release_list.xml", release_list({"9.0.0"}));
    check_t check(server.base() + "/slow", trusting_client(), release_answer_t::skip);
    check.manager.update(0x40D00, check.callback());
    // Waiting for the request to reach the server makes sure the cancel lands while the reply is
    // still pending; the 5-second pump outlasts the delay, so a late reply would have shown up.
    ASSERT_TRUE(server.wait_for("GET /slow", 1));
    check.manager.cancel();
    EXPECT_EQ(check.gui.pump(5s), 0);
    EXPECT_EQ(check.asked, 0);
    EXPECT_TRUE(check.results.empty());
}

TEST_F(ReleaseCheckOverHttps, ReplyArrivingAfterTheCheckIsGoneIsDropped)
{
    server.add_file("release_list.xml", release_list({"9.0.0"}));
    gui_queue_t gui;
    int asked = 0;
    std::vector<int> results;
    {
        // The manager lives in this inner scope and is destroyed once its reply is queued; the
        // queue and counters outlive it.
        app::release_manager_t manager(server.base() + list_path, page, trusting_client(),
                                       {[&](std::function<void()> call) { gui.post(std::move(call)); },
                                        [&] {
                                            ++asked;
                                            return release_answer_t::skip;
                                        },
                                        [](const std::string&) {}});
        manager.update(0x40D00, [&](int v) { results.push_back(v); });
        ASSERT_TRUE(gui.wait_queued(20s));
    }
    // The queued call still runs, but after the manager is gone it must neither ask nor call back.
    gui.pump(2s);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(results.empty());
}

} // namespace
