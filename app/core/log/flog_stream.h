#pragma once

// The log file's stream: each insertion opens the file for appending, writes its one
// piece and closes it again, so every piece reaches the file at once, the file is never
// held open between writes and writers on several threads need no lock.

#include <boost/filesystem/path.hpp>

#include <fstream>
#include <ostream>
#include <string>

namespace app {

class flog_stream_t : public std::fstream {
public:
    // Empty until start-up names the log file; insertions write nothing meanwhile.
    const std::string& path() const noexcept { return m_path; }
    // Set once at start-up, before other threads log.
    void set_path(const boost::filesystem::path& file) { m_path = file.string(); }

    flog_stream_t& operator<<(const char* text);
    flog_stream_t& operator<<(const std::string& text);
    flog_stream_t& operator<<(std::ostream& (*manipulator)(std::ostream&));

    // Anything else would go to the never-opened std::fstream base and be lost without a
    // word: make it a compile error instead.
    template <class T>
    flog_stream_t& operator<<(const T&) = delete;

private:
    std::string m_path; // UTF-8
};

// The program's log file, shared by start-up, the document operations and the viewport.
extern flog_stream_t flog;

} // namespace app
