// A question to the assistant against a local HTTPS service whose certificate nothing but
// the service's CA-file setting trusts.

#include "app/update/assistant_transfer.h"

#include "app/update/assistant_test_support.h"
#include "app/update/update_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace update_test;
using app::assistant_outcome_t;

// The question holds a quote, a backslash, a newline, a control byte and UTF-8 bytes, so escaping
// is checked end to end against the hex the server logs.
const std::string question = std::string("Quote \" back \\ line\nctl \x01 ") + "\xc3\xa9\xe2\x9c\x93";
// A distinctive key, so the failure test can search error texts for it.
const std::string key = "Zq7-unusual-K";

class AssistantTransferTest : public testing::Test {
protected:
    AssistantTransferTest() : server(assistant_server_script) {}

    // Without the CA file the server's certificate is not trusted, and the first failure case
    // relies on that.
    app::assistant_service_t service(bool trusted = true) const
    {
        return {server.base() + "/lx-assistant", key, trusted ? server.ca_file() : std::string()};
    }
    // The server reads its behaviour from the mode file and its answer from the pieces file, one
    // hex line per piece.
    void answer_with(const std::string& mode, const std::vector<std::string>& pieces = {})
    {
        write_file(server.file("mode"), mode);
        std::string lines;
        for (const std::string& piece : pieces)
            lines += hex(piece) + "\n";
        write_file(server.file("pieces"), lines);
    }
    assistant_outcome_t ask(const app::assistant_service_t& s, const std::atomic<bool>& stop_flag)
    {
        // Pieces are appended under the fixture's mutex, so the list stays guarded whichever
        // thread runs the callback.
        return app::post_assistant_question(s, "[c]-thread", question, stop_flag, [this](std::string piece) {
            std::lock_guard lock(mutex);
            pieces.push_back(std::move(piece));
        });
    }
    std::vector<std::string> posts() const
    {
        std::vector<std::string> out;
        for (const std::string& line : server.log())
            if (line.rfind("POST", 0) == 0)
                out.push_back(line);
        return out;
    }

    https_server_t server;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::string> pieces;
};

TEST_F(AssistantTransferTest, StreamsTheAnswerOfAWellFormedRequest)
{
    // The last two pieces split one UTF-8 sequence, and the joined answer must still be the bytes
    // in order.
    answer_with("stream", {"Hello ", "*wor", "ld* \xe2\x9c", "\x93"});
    const assistant_outcome_t outcome = ask(service(), stop);
    EXPECT_EQ(outcome.end, assistant_outcome_t::end_t::answered) << outcome.error;
    std::string answer;
    for (const std::string& piece : pieces)
        answer += piece;
    EXPECT_EQ(answer, "Hello *world* \xe2\x9c\x93");
    EXPECT_GE(pieces.size(), 2u); // streamed, not collected

    const std::vector<std::string> log = posts();
    ASSERT_EQ(log.size(), 1u);
    const std::vector<std::string> f = fields(log[0]);
    // The log gives eight tab-separated fields: the key and the question arrive hex-encoded, and
    // the header list names exactly the headers that were sent.
    ASSERT_EQ(f.size(), 8u) << log[0];
    EXPECT_EQ(f[1], "/lx-assistant");
    EXPECT_EQ(f[2], hex(key));
    EXPECT_EQ(f[3], "application/json");
    EXPECT_EQ(f[4], "host,accept,api-key,content-type,content-length");
    EXPECT_EQ(f[5], "json");
    EXPECT_EQ(f[6], "[c]-thread");
    EXPECT_EQ(f[7], hex(question));
}

TEST_F(AssistantTransferTest, FailuresEndWithAShortErrorAndNoAnswer)
{
    struct tcase {
        const char* what;
        const char* mode;
        bool trusted;
        std::size_t posts;
        const char* error_part;
    };
    // The untrusted case never reaches the service, so no POST is logged. The 500 and 302 cases
    // each reach it once, and the error must name the status.
    for (const tcase& c : {tcase{"untrusted certificate", "stream", false, 0, "could not be reached"},
                           tcase{"server error", "status500", true, 1, "HTTP status 500"},
                           tcase{"redirect", "redirect", true, 1, "HTTP status 302"}}) {
        server.clear_log();
        pieces.clear();
        // A piece is served in every mode, yet a failure must deliver none of it to the callback.
        answer_with(c.mode, {"never shown"});
        const assistant_outcome_t outcome = ask(service(c.trusted), stop);
        EXPECT_EQ(outcome.end, assistant_outcome_t::end_t::failed) << c.what;
        EXPECT_NE(outcome.error.find(c.error_part), std::string::npos) << c.what << ": " << outcome.error;
        // No error text may repeat the key.
        EXPECT_EQ(outcome.error.find(key), std::string::npos) << c.what;
        EXPECT_TRUE(pieces.empty()) << c.what;
        // The handshake fails before any body is sent; a redirect is not followed.
        EXPECT_EQ(posts().size(), c.posts) << c.what;
        // The whole log must match the POST count, so no second request is made, a followed
        // redirect included.
        EXPECT_EQ(server.log().size(), c.posts) << c.what;
    }
}

TEST_F(AssistantTransferTest, StopEndsATransferWhoseServerStaysSilent)
{
    answer_with("silent");
    // The watchdog bounds the test if stopping never takes effect.
    watchdog_t watchdog(10s, "a stopped silent transfer");
    std::thread stopper([this] {
        // The stop is raised only after the server has logged the POST and a further 300 ms have
        // passed, so it lands while the transfer waits on a silent server.
        server.wait_for_prefix("POST", 1);
        std::this_thread::sleep_for(300ms);
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const assistant_outcome_t outcome = ask(service(), stop);
    stopper.join();
    EXPECT_EQ(outcome.end, assistant_outcome_t::end_t::stopped);
    EXPECT_TRUE(outcome.error.empty());
    // Ending well under five seconds shows the stop flag ended the transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(AssistantTransferTest, StopBetweenPiecesKeepsWhatArrived)
{
    // The pause file makes the server wait between pieces, so the flag set in the first callback
    // is seen before the second piece arrives.
    write_file(server.file("pause"), "0.4");
    answer_with("stream", {"first ", "second ", "third ", "fourth"});
    std::atomic<bool> local_stop{false};
    const assistant_outcome_t outcome =
        app::post_assistant_question(service(), "t", "q", local_stop, [&](std::string piece) {
            pieces.push_back(std::move(piece));
            local_stop = true;
        });
    EXPECT_EQ(outcome.end, assistant_outcome_t::end_t::stopped);
    // Only the piece that arrived before the stop is kept.
    EXPECT_EQ(pieces, std::vector<std::string>{"first "});
}

TEST_F(AssistantTransferTest, UnconfiguredServiceConnectsNowhere)
{
    answer_with("stream", {"x"});
    // An http address with a key and an https address with no key are both unconfigured.
    for (const app::assistant_service_t& s :
         {app::assistant_service_t{"http://127.0.0.1:" + std::to_string(server.https_port()) + "/lx-assistant", key, ""},
          app::assistant_service_t{server.base() + "/lx-assistant", "", server.ca_file()}}) {
        const assistant_outcome_t outcome = ask(s, stop);
        EXPECT_EQ(outcome.end, assistant_outcome_t::end_t::failed);
    }
    // The empty log shows neither attempt reached the server.
    EXPECT_TRUE(server.log().empty());
}

} // namespace
