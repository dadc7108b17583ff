/*
 * Tests the pass observer wrapper and the last-pass holder. run_pass_observer runs a body, logs
 * any exception under a label to std::cerr and still returns true so rendering goes on.
 * last_pass_t keeps the latest buffer and stats pair, which one thread stores while another reads.
 */
#include "app/core/render/last_pass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// std::cerr into a string for the test's length.
class captured_cerr {
public:
    // text is declared before previous, so the stream exists when its buffer is swapped into
    // std::cerr. The destructor body restores the old buffer before text is destroyed.
    captured_cerr() : previous(std::cerr.rdbuf(text.rdbuf())) {}
    ~captured_cerr() { std::cerr.rdbuf(previous); }
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf* previous;
};

TEST(RunPassObserver, LogsWhateverTheBodyThrowsAndLetsTheRenderThreadGoOn)
{
    captured_cerr log;
    EXPECT_TRUE(app::run_pass_observer("Render pass", [] { throw std::runtime_error("tone mapping failed"); }));
    // A thrown value that is no std::exception is still caught; its log line is the label alone.
    EXPECT_TRUE(app::run_pass_observer("Render pass", [] { throw 42; }));
    bool ran = false;
    EXPECT_TRUE(app::run_pass_observer("Render pass", [&] { ran = true; }));
    EXPECT_TRUE(ran);
    const std::string text = log.str();
    EXPECT_NE(text.find("Render pass: std::runtime_error: tone mapping failed"), std::string::npos) << text;
    EXPECT_NE(text.find("Render pass\n"), std::string::npos) << text;
}

TEST(LastPass, EmptyUntilStoredThenTheLatestPair)
{
    app::last_pass_t last;
    EXPECT_FALSE(last.buffer());
    EXPECT_FALSE(last.stats());
    auto buffer = std::make_shared<vorta::render_buffer_t>();
    auto stats = std::make_shared<vorta::render_stats_t>();
    last.store(buffer, stats);
    EXPECT_EQ(last.buffer(), buffer);
    EXPECT_EQ(last.stats(), stats);
}

// The render thread replaces the pair while the GUI thread reads it; every reader keeps
// the object it got alive. (Run under ThreadSanitizer by make tsan.)
TEST(LastPass, ReadersOnAnotherThreadAlwaysHoldAWholeObject)
{
    app::last_pass_t last;
    std::atomic<bool> done{false};
    std::thread render([&] {
        for (int pass = 0; pass < 20000; ++pass) {
            auto buffer = std::make_shared<vorta::render_buffer_t>();
            buffer->width = pass;
            last.store(std::move(buffer), std::make_shared<vorta::render_stats_t>());
        }
        done = true;
    });
    int seen = -1;
    while (!done) {
        if (const auto buffer = last.buffer()) {
            // Widths are stored in rising order, so a reader may see one pass twice but never an
            // older one after a newer one; hence GE.
            EXPECT_GE(buffer->width, seen);
            seen = buffer->width;
        }
        if (const auto stats = last.stats())
            EXPECT_EQ(stats->total_time, 0);
    }
    render.join();
    // The last of 20000 passes has width 19999.
    EXPECT_EQ(last.buffer()->width, 19999);
}

} // namespace
