#include "app/core/log/flog_stream.h"

namespace app {

flog_stream_t flog;

namespace {

// A file that cannot be opened loses the piece silently: logging never fails its caller.
template <class Write>
void append(const std::string& path, Write write)
{
    if (path.empty())
        return;
    std::ofstream out(path, std::ios::out | std::ios::app);
    if (out)
        write(out);
}

} // namespace

flog_stream_t& flog_stream_t::operator<<(const char* text)
{
    append(m_path, [text](std::ostream& out) { out << (text ? text : ""); });
    return *this;
}

flog_stream_t& flog_stream_t::operator<<(const std::string& text)
{
    append(m_path, [&text](std::ostream& out) { out << text; });
    return *this;
}

flog_stream_t& flog_stream_t::operator<<(std::ostream& (*manipulator)(std::ostream&))
{
    append(m_path, [manipulator](std::ostream& out) { out << manipulator; });
    return *this;
}

} // namespace app
