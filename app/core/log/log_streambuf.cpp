#include "app/core/log/log_streambuf.h"

#include "app/core/text/utf8_text.h"

#include <wx/log.h>
#include <wx/time.h>

#include <unordered_map>

namespace app {
namespace {

std::uint64_t next_buffer_id()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

} // namespace

log_streambuf_t::log_streambuf_t() : m_id(next_buffer_id()) {}

log_streambuf_t::~log_streambuf_t() = default;

std::string& log_streambuf_t::pending_line()
{
    // Keyed by id, not address: a later buffer at the same address starts clean.
    thread_local std::unordered_map<std::uint64_t, std::string> lines;
    return lines[m_id];
}

void log_streambuf_t::put(char c)
{
    std::string& line = pending_line();
    if (c != '\n') {
        line += c;
        return;
    }
    if (forwarding())
        LogMessage(line);
    line.clear();
}

log_streambuf_t::int_type log_streambuf_t::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    put(traits_type::to_char_type(c));
    return c;
}

std::streamsize log_streambuf_t::xsputn(const char* s, std::streamsize n)
{
    for (std::streamsize i = 0; i < n; ++i)
        put(s[i]);
    return n;
}

namespace {

// wxLog::OnLog takes the record as given; only the logging macros stamp the time, so a
// record made here carries the current time itself (else every line reads 00:00:00).
void hand_over(wxLogLevel level, const std::string& line, const char* function)
{
    if (!wxLog::IsLevelEnabled(level, wxString()))
        return;
    wxLogRecordInfo info(__FILE__, __LINE__, function, nullptr);
    info.timestampMS = wxGetUTCTimeMillis().GetValue();
#if WXWIN_COMPATIBILITY_3_0
    info.timestamp = static_cast<time_t>(info.timestampMS / 1000);
#endif
    wxLog::OnLog(level, wxString(decode_utf8_lossy(line)), info);
}

} // namespace

void LogMessage(const std::string& line)
{
    hand_over(wxLOG_Message, line, "LogMessage");
}

void LogDebugMessage(const std::string& line)
{
    hand_over(wxLOG_Debug, line, "LogDebugMessage");
}

} // namespace app
