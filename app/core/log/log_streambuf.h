#pragma once

// The line buffer behind std::cout and std::cerr: every finished line that any part of
// the program prints becomes one message of the toolkit's log.

#include <atomic>
#include <cstdint>
#include <streambuf>
#include <string>

namespace app {

class log_streambuf_t : public std::streambuf {
public:
    log_streambuf_t();
    ~log_streambuf_t() override;
    log_streambuf_t(const log_streambuf_t&) = delete;
    log_streambuf_t& operator=(const log_streambuf_t&) = delete;

    // Off at construction: lines finished before forwarding is switched on are dropped.
    void set_forwarding(bool on) noexcept { m_forwarding.store(on, std::memory_order_relaxed); }
    bool forwarding() const noexcept { return m_forwarding.load(std::memory_order_relaxed); }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    // The calling thread's unfinished line. Each thread collects its own, so lines that
    // several threads print at once arrive whole and unmixed.
    std::string& pending_line();
    void put(char c);

    const std::uint64_t m_id; // tells this buffer's pending lines from an earlier buffer's
    std::atomic<bool> m_forwarding{false};
};

// Hands one finished line (UTF-8 bytes, no line feed) to the toolkit's log as an ordinary
// message; the text is the message itself, never a format. Dropped when the toolkit's
// logging is off for that level in the calling thread.
void LogMessage(const std::string& line);

// The same at debug level: kept in the log only when the toolkit's log level lets debug
// messages through (the program runs at the informational level, which drops them).
void LogDebugMessage(const std::string& line);

} // namespace app
