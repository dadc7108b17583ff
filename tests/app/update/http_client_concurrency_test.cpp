#include "app/update/http_client.h"

#include "app/update/update_test_support.h"

#include <curl/curl.h>

#include <atomic>
#include <set>

namespace {

using namespace update_test;

// Eight threads queue transfers, change the options and cancel everything at once through
// one client, as the release and package checks and the main window's close do. Run under
// ThreadSanitizer (label tsan), which watches the hand-over of transfers and cancellations
// to the worker.
TEST(HttpClientConcurrency, QueueingAndCancellingFromManyThreads)
{
    https_server_t server;
    constexpr int threads = 8;
    constexpr int rounds = 12;
    for (int t = 0; t < threads; ++t)
        server.add_file("t" + std::to_string(t), test_bytes(5000 + 100 * t, t));
    http_options_t options;
    options.ca_file = server.ca_file();
    http_client_t client(options);

    std::mutex mutex;
    std::multiset<int> completed; // tags of completed transfers
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t) {
        callers.emplace_back([&, t] {
            const std::string expected = test_bytes(5000 + 100 * t, t);
            for (int r = 0; r < rounds; ++r) {
                const int tag = t * 1000 + r;
                auto check = [&, tag](std::string want) {
                    return [&, tag, want](int code, const std::string&, const std::string& body) {
                        if (code != CURLE_OK || body != want)
                            ++wrong;
                        std::lock_guard lock(mutex);
                        completed.insert(tag);
                    };
                };
                if (r % 2 == 0) {
                    client.get_async(server.base(), "files/t" + std::to_string(t), check(expected));
                } else {
                    const std::string body = std::to_string(tag);
                    client.post_async(server.base(), "echo?" + body, check("/echo\n" + body));
                }
                if (r % 5 == t % 5)
                    client.set_options(options);
                if (r % 4 == t % 4)
                    client.cancel_all();
                if (r % 3 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5 * t));
            }
        });
    }
    for (std::thread& c : callers)
        c.join();

    // Everything still queued is dropped now: nothing may complete after this returns
    // (a completion that was running holds the client's lock until it ends).
    client.cancel_all();
    std::size_t before = 0;
    {
        std::lock_guard lock(mutex);
        before = completed.size();
    }
    std::this_thread::sleep_for(1500ms);
    std::lock_guard lock(mutex);
    EXPECT_EQ(completed.size(), before) << "completions after the last cancel_all";
    EXPECT_EQ(wrong.load(), 0);
    for (const int tag : completed)
        EXPECT_EQ(completed.count(tag), 1u) << "transfer " << tag << " completed twice";
    EXPECT_LE(completed.size(), std::size_t(threads * rounds));
}

} // namespace
