/*
 * Checks that log_streambuf_t, with forwarding on, passes each line written from several threads
 * to the log as one whole message, with none lost or repeated.
 */
#include "app/core/log/log_streambuf.h"

#include "app/core/core_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(LogStreambufConcurrency, LinesFromManyThreadsArriveWholeAndOnce)
{
    constexpr int threads = 8;
    constexpr int lines = 10000;
    core_test::log_capture_t log;
    app::log_streambuf_t buffer;
    buffer.set_forwarding(true);

    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&buffer, t] {
            std::ostream out(&buffer);
            // Written in pieces, so that a buffer shared character by character would mix them.
            for (int i = 0; i < lines; ++i)
                out << "thread " << t << " line " << i << " end\n";
        });
    }
    for (std::thread& w : writers)
        w.join();

    // Counts each thread and line pair; after parsing, every count must be exactly 1.
    std::vector<std::vector<int>> seen(threads, std::vector<int>(lines, 0));
    int malformed = 0;
    for (const wxString& message : log.messages()) {
        std::istringstream in(message.utf8_string());
        std::string thread_word, line_word, end_word;
        int t = -1, i = -1;
        in >> thread_word >> t >> line_word >> i >> end_word;
        // A message that is not exactly the five expected tokens with in-range numbers counts as
        // malformed, which means pieces from different threads were mixed.
        if (thread_word != "thread" || line_word != "line" || end_word != "end" || !in.eof() || t < 0 ||
            t >= threads || i < 0 || i >= lines) {
            // Only the first five are reported, so a broken buffer does not flood the output.
            if (++malformed <= 5)
                ADD_FAILURE() << "mixed line: " << message.utf8_string();
            continue;
        }
        ++seen[t][i];
    }
    EXPECT_EQ(malformed, 0);
    int wrong = 0;
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < lines; ++i)
            wrong += seen[t][i] != 1;
    EXPECT_EQ(wrong, 0) << "lines lost or repeated";
}

} // namespace
