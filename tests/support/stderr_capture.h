#pragma once

// Standard error's file descriptor pointed at a file while the object lives, so a test can
// read what libraries (GTK, FFmpeg) print there directly, past std::cerr.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace test_support {

class stderr_capture_t {
public:
    explicit stderr_capture_t(std::string file) : m_file(std::move(file))
    {
        std::fflush(stderr);
        m_saved = dup(2);
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        ::close(fd);
    }
    ~stderr_capture_t() { restore(); }
    stderr_capture_t(const stderr_capture_t&) = delete;
    stderr_capture_t& operator=(const stderr_capture_t&) = delete;

    // Puts standard error back and returns what was printed meanwhile.
    std::string restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        std::ifstream in(m_file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_file;
    int m_saved = -1;
};

} // namespace test_support
