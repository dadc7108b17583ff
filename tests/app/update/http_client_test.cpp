#include "app/update/http_client.h"

#include "app/core/document/app_keys.h"
#include "app/update/update_settings.h"

#include "app/update/update_test_support.h"

#include <curl/curl.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace {

using namespace update_test;

// The server's certificate trusted the way the program is told to: by the setting.
http_options_t trusting(const https_server_t& server)
{
    plexo::any_map settings;
    settings[app::settings_key::update_ca_file] = server.ca_file();
    return app::update_http_options(settings);
}

// Stalled transfers give up after a second instead of the program's half minute.
http_options_t impatient(const https_server_t& server)
{
    http_options_t options = trusting(server);
    options.stall_time = 1s;
    return options;
}

// One server for the suite (starting one takes a while); each test starts with an empty log.
class HttpClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = new https_server_t; }
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }
    void SetUp() override { server.clear_log(); }

    static inline https_server_t* shared = nullptr;
    https_server_t& server = *shared;
    replies_t replies;
};

TEST_F(HttpClient, ConcurrentGetsCompleteOnceWithTheFilesBytes)
{
    constexpr int transfers = 20;
    std::map<int, std::string> files;
    for (int i = 0; i < transfers; ++i) {
        // Empty, small and large enough to arrive in many pieces.
        const std::size_t size = i == 0 ? 0 : i % 5 == 0 ? (std::size_t(1) << 20) + i : 1000 * i + 7;
        files[i] = test_bytes(size, i);
        server.add_file("f" + std::to_string(i), files[i]);
    }
    http_client_t client(trusting(server));
    for (int i = 0; i < transfers; ++i) {
        client.get_async(server.base(), "files/f" + std::to_string(i), replies.completion(i));
        // Transfers without a completion are passed over and do not disturb the others.
        if (i % 7 == 0)
            client.get_async(server.base(), "files/f" + std::to_string(i), {});
    }

    ASSERT_TRUE(replies.wait_for(transfers));
    for (const char* passed_over : {"GET /files/f0", "GET /files/f7", "GET /files/f14"})
        ASSERT_TRUE(server.wait_for(passed_over, 2));
    std::this_thread::sleep_for(300ms); // room for a completion that would run twice
    std::map<int, int> seen;
    for (const auto& [tag, reply] : replies.all()) {
        ++seen[tag];
        EXPECT_EQ(reply.code, CURLE_OK) << "file " << tag;
        EXPECT_TRUE(reply.body == files[tag]) << "file " << tag << ": " << reply.body.size() << " bytes, not "
                                              << files[tag].size();
        EXPECT_EQ(reply.header.rfind("HTTP/1.1 200", 0), 0u) << reply.header;
    }
    for (int i = 0; i < transfers; ++i)
        EXPECT_EQ(seen[i], 1) << "completions of file " << i;
}

TEST_F(HttpClient, PostSendsTheTextAfterTheFirstQuestionMarkAsBody)
{
    struct post_case {
        const char* path;
        const char* log_line;
        const char* echoed;
    };
    const post_case cases[] = {
        {"a?b?c", "POST /a b?c", "/a\nb?c"},
        {"a", "POST /a ", "/a\n"},
        {"a?", "POST /a ", "/a\n"},
        {"form/x?name=v w&k=1", "POST /form/x name=v w&k=1", "/form/x\nname=v w&k=1"},
    };
    http_client_t client(trusting(server));
    for (const post_case& c : cases) {
        server.clear_log();
        replies_t reply;
        client.post_async(server.base(), c.path, reply.completion());
        ASSERT_TRUE(reply.wait_for(1)) << c.path;
        const reply_t r = reply.only();
        EXPECT_EQ(r.code, CURLE_OK) << c.path;
        EXPECT_EQ(r.body, c.echoed) << c.path;
        EXPECT_EQ(server.count(c.log_line), 1u) << c.path;
    }
}

TEST_F(HttpClient, ErrorPageCompletesAsATransferThatWorked)
{
    http_client_t client(trusting(server));
    // The address is the server, one slash and the path as given: a leading slash doubles.
    client.get_async(server.base(), "/nothing", replies.completion());
    ASSERT_TRUE(replies.wait_for(1));
    const reply_t r = replies.only();
    EXPECT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.body, "<html><body>no such page</body></html>");
    EXPECT_EQ(r.header.rfind("HTTP/1.1 404 ", 0), 0u) << r.header;
    EXPECT_EQ(server.count("GET //nothing"), 1u);
}

TEST_F(HttpClient, ClosedPortFailsToConnect)
{
    // A port that was free a moment ago and has no listener.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);

    http_client_t client(trusting(server));
    client.get_async("https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "x", replies.completion());
    ASSERT_TRUE(replies.wait_for(1));
    EXPECT_EQ(replies.only().code, CURLE_COULDNT_CONNECT);
}

TEST_F(HttpClient, ServerOutsideTheTrustedAuthoritiesGetsNoRequest)
{
    server.add_file("small.txt", "small");
    http_client_t client; // the system's authorities only
    client.get_async(server.base(), "files/small.txt", replies.completion());
    ASSERT_TRUE(replies.wait_for(1));
    const reply_t r = replies.only();
    EXPECT_EQ(r.code, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(r.body, "");

    // The same server and file with the setting: the request arrives, once.
    http_client_t trusted(trusting(server));
    replies_t second;
    trusted.get_async(server.base(), "files/small.txt", second.completion());
    ASSERT_TRUE(second.wait_for(1));
    EXPECT_EQ(second.only().body, "small");
    EXPECT_EQ(server.log(), std::vector<std::string>{"GET /files/small.txt"});
}

TEST_F(HttpClient, NothingIsSentInTheClear)
{
    struct plain_case {
        std::string server;
        std::string path;
        std::vector<std::string> log; // what the servers see
    };
    const std::string plain = "127.0.0.1:" + std::to_string(server.plain_port());
    const plain_case cases[] = {
        {"http://" + plain, "x", {}},
        {plain, "x", {}},
        {server.base(), "to-http", {"GET /to-http"}},
    };
    http_client_t client(trusting(server));
    for (const plain_case& c : cases) {
        replies_t reply;
        client.get_async(c.server, c.path, reply.completion());
        ASSERT_TRUE(reply.wait_for(1)) << c.server << "/" << c.path;
        EXPECT_EQ(reply.only().code, CURLE_UNSUPPORTED_PROTOCOL) << c.server << "/" << c.path;
        EXPECT_EQ(server.log(), c.log) << c.server << "/" << c.path;
        server.clear_log();
    }
    // The blocking transfer keeps to the same rule.
    replies_t blocking;
    client.get("http://" + plain, "x", blocking.completion());
    EXPECT_EQ(blocking.only().code, CURLE_UNSUPPORTED_PROTOCOL);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(server.count("PLAIN connection"), 0u);
}

TEST_F(HttpClient, RedirectToAnotherSecurePathIsFollowed)
{
    server.add_file("small.txt", "small");
    http_client_t client(trusting(server));
    client.get_async(server.base(), "to-https", replies.completion());
    ASSERT_TRUE(replies.wait_for(1));
    const reply_t r = replies.only();
    EXPECT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.body, "small");
    const std::size_t found = r.header.find("HTTP/1.1 200 ");
    EXPECT_EQ(r.header.rfind("HTTP/1.1 302 ", 0), 0u) << r.header;
    EXPECT_NE(found, std::string::npos) << r.header;
    EXPECT_EQ(server.log(), (std::vector<std::string>{"GET /to-https", "GET /files/small.txt"}));
}

TEST_F(HttpClient, BodiesOverTheLimitAreRefused)
{
    server.add_file("limit", test_bytes(1000, 1));
    server.add_file("over", test_bytes(1001, 2));
    server.add_file("large", test_bytes(300000, 3));
    struct limit_case {
        const char* path;
        int code;
    };
    // With and without an announced length: the second is only caught while it arrives.
    const limit_case cases[] = {
        {"files/limit", CURLE_OK},
        {"stream/limit", CURLE_OK},
        {"files/over", CURLE_FILESIZE_EXCEEDED},
        {"stream/over", CURLE_FILESIZE_EXCEEDED},
        {"stream/large", CURLE_FILESIZE_EXCEEDED},
    };
    http_options_t options = trusting(server);
    options.max_body_bytes = 1000;
    http_client_t client(options);
    for (const limit_case& c : cases) {
        replies_t reply;
        client.get_async(server.base(), c.path, reply.completion());
        ASSERT_TRUE(reply.wait_for(1)) << c.path;
        const reply_t r = reply.only();
        EXPECT_EQ(r.code, c.code) << c.path;
        EXPECT_LE(r.body.size(), 1000u) << c.path;
        replies_t blocking;
        client.get(server.base(), c.path, blocking.completion());
        EXPECT_EQ(blocking.only().code, c.code) << c.path << " (blocking)";
    }
}

TEST_F(HttpClient, BlockingGetGivesUpOnAStalledServer)
{
    http_client_t client(impatient(server));
    watchdog_t watchdog(60s, "get from a stalled server");
    client.get(server.base(), "stall", replies.completion());
    EXPECT_EQ(replies.only().code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(server.count("GET /stall"), 1u);
}

TEST_F(HttpClient, HandshakeThatNeverEndsHitsTheConnectTimeOut)
{
    // The system completes the TCP connection for a listener that never accepts, so the
    // TLS handshake waits for an answer that never comes.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);

    http_options_t options = trusting(server);
    options.connect_timeout = 1s;
    options.stall_time = 120s; // only the connect time-out can end it within the watchdog's time
    http_client_t client(options);
    {
        watchdog_t watchdog(60s, "get from a listener that never answers");
        client.get("https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "x", replies.completion());
    }
    EXPECT_EQ(replies.only().code, CURLE_OPERATION_TIMEDOUT);
    close(fd);
}

TEST_F(HttpClient, CancelledTransfersNeverComplete)
{
    server.add_file("small.txt", "small");
    // Long enough for the cancel to come first on a busy machine.
    http_options_t options = impatient(server);
    options.stall_time = 3s;
    http_client_t client(options);
    client.cancel_all(); // nothing queued: the client carries on
    for (int i = 0; i < 3; ++i)
        client.get_async(server.base(), "stall", replies.completion(i));
    ASSERT_TRUE(server.wait_for("GET /stall", 3));
    client.cancel_all();
    // Not cancelled, they would end with a time-out after three seconds.
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(replies.size(), 0u);

    replies_t after;
    client.get_async(server.base(), "files/small.txt", after.completion());
    ASSERT_TRUE(after.wait_for(1));
    EXPECT_EQ(after.only().body, "small");
    EXPECT_EQ(replies.size(), 0u);
}

TEST_F(HttpClient, StalledTransfersWithoutCancellingEndWithATimeOut)
{
    // The counterpart of the test above: the same transfers do end when left alone.
    http_client_t client(impatient(server));
    for (int i = 0; i < 3; ++i)
        client.get_async(server.base(), "stall", replies.completion(i));
    ASSERT_TRUE(replies.wait_for(3));
    for (const auto& [tag, reply] : replies.all())
        EXPECT_EQ(reply.code, CURLE_OPERATION_TIMEDOUT) << tag;
}

TEST_F(HttpClient, DestroyingTheClientDropsATransferInFlight)
{
    auto client = std::make_unique<http_client_t>(trusting(server));
    client->get_async(server.base(), "stall", replies.completion());
    ASSERT_TRUE(server.wait_for("GET /stall", 1));
    {
        watchdog_t watchdog(20s, "the client's destructor");
        client.reset();
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(replies.size(), 0u);
}

} // namespace
