#pragma once

// Shared pieces of the update tests: a local HTTPS server in a child process with a
// certificate made for the test, completions recorded across threads, and a watchdog
// for calls that must return.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace update_test {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;

inline std::string read_file(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file.string(), std::ios::binary);
    out << bytes;
}

// Bytes of every value, in an order that no two files share.
inline std::string test_bytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The server of https_test_server.py in a fresh folder: its certificate (for 127.0.0.1,
// trusted by nothing but `ca_file()`), the files it serves and its request log.
class https_server_t {
public:
    // `script`: a server of the same command line (CERT KEY ROOT LOG PORTS).
    explicit https_server_t(std::string script = LUMIVEX_SOURCE_DIR "/tests/app/update/https_test_server.py")
        : m_script(std::move(script))
    {
        m_folder = fs::temp_directory_path() / fs::unique_path("lumivex_https_%%%%-%%%%-%%%%");
        fs::create_directories(m_folder / "files");
        make_certificate();
        start();
    }
    ~https_server_t()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        boost::system::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    https_server_t(const https_server_t&) = delete;
    https_server_t& operator=(const https_server_t&) = delete;

    // "https://127.0.0.1:PORT", no slash at the end.
    std::string base() const { return "https://127.0.0.1:" + std::to_string(m_https_port); }
    int https_port() const { return m_https_port; }
    // A listener that speaks no TLS and only logs "PLAIN connection".
    int plain_port() const { return m_plain_port; }
    std::string ca_file() const { return (m_folder / "cert.pem").string(); }

    // A file in the folder the server serves from.
    fs::path file(const std::string& name) const { return m_folder / "files" / name; }
    // Served as /files/NAME (with its length) and /stream/NAME (without).
    void add_file(const std::string& name, const std::string& bytes) { write_file(m_folder / "files" / name, bytes); }

    // "GET /path", "POST /path BODY" and "PLAIN connection", one per request, in order.
    std::vector<std::string> log() const
    {
        std::istringstream in(read_file(m_folder / "log.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void clear_log() const { write_file(m_folder / "log.txt", ""); }
    std::size_t count(const std::string& line) const
    {
        const std::vector<std::string> lines = log();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Waits until `times` lines beginning with `prefix` have been logged; false after `limit`.
    bool wait_for_prefix(const std::string& prefix, std::size_t times, std::chrono::milliseconds limit = 20s) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const std::vector<std::string> lines = log();
            if (static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                    return l.rfind(prefix, 0) == 0;
                })) >= times)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }
    // Waits until `line` has been logged `times` times; false after `limit`.
    bool wait_for(const std::string& line, std::size_t times, std::chrono::milliseconds limit = 20s) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (count(line) < times) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

private:
    void make_certificate()
    {
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
                                    " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                    (m_folder / "key.pem").string() + "' -out '" + (m_folder / "cert.pem").string() +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("openssl could not make the test certificate");
    }

    void start()
    {
        const std::string& script = m_script;
        const fs::path ports = m_folder / "ports.txt";
        std::vector<std::string> args = {"/usr/bin/python3",
                                         script,
                                         (m_folder / "cert.pem").string(),
                                         (m_folder / "key.pem").string(),
                                         (m_folder / "files").string(),
                                         (m_folder / "log.txt").string(),
                                         ports.string()};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start the test server");
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(ports)) {
            if (std::chrono::steady_clock::now() > end)
                throw std::runtime_error("the test server did not start");
            std::this_thread::sleep_for(20ms);
        }
        std::istringstream in(read_file(ports));
        in >> m_https_port >> m_plain_port;
    }

    std::string m_script;
    fs::path m_folder;
    pid_t m_pid = -1;
    int m_https_port = 0;
    int m_plain_port = 0;
};

// One completion's arguments.
struct reply_t {
    int code = -1;
    std::string header;
    std::string body;
};

// Completions recorded from any thread, by tag.
class replies_t {
public:
    // A completion that records its reply under `tag`.
    auto completion(int tag = 0)
    {
        return [this, tag](int code, const std::string& header, const std::string& body) {
            std::lock_guard lock(m_mutex);
            m_replies.push_back({tag, {code, header, body}});
            m_changed.notify_all();
        };
    }
    // Waits until `n` replies have arrived; false after `limit`.
    bool wait_for(std::size_t n, std::chrono::milliseconds limit = 30s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_replies.size() >= n; });
    }
    std::vector<std::pair<int, reply_t>> all()
    {
        std::lock_guard lock(m_mutex);
        return m_replies;
    }
    std::size_t size()
    {
        std::lock_guard lock(m_mutex);
        return m_replies.size();
    }
    // The only reply; fails the test unless there is exactly one.
    reply_t only()
    {
        const auto replies = all();
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? reply_t{} : replies.front().second;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, reply_t>> m_replies;
};

// The calls the code under test posts to the GUI thread, held until the test runs them.
class gui_calls_t {
public:
    // What the code under test is given as its way to reach the GUI thread.
    std::function<void(std::function<void()>)> poster()
    {
        return [this](std::function<void()> call) {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
            m_queued.notify_all();
        };
    }
    // Runs the first call queued, waiting up to `limit` for one; false when none came.
    bool run_next(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (!m_queued.wait_for(lock, limit, [this] { return !m_calls.empty(); }))
            return false;
        auto call = std::move(m_calls.front());
        m_calls.pop_front();
        lock.unlock();
        call();
        return true;
    }
    // True when a call is queued within `limit`; it stays queued.
    bool wait_for_call(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_queued.wait_for(lock, limit, [this] { return !m_calls.empty(); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_calls;
};

// Ends the test program with a message when it is still alive after `limit`: a call that
// must return and hangs would otherwise hold the test run until ctest's time-out.
class watchdog_t {
public:
    watchdog_t(std::chrono::seconds limit, std::string what)
        : m_thread([this, limit, what = std::move(what)] {
              std::unique_lock lock(m_mutex);
              if (!m_done_changed.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "watchdog: %s did not return within %lld s\n", what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {
    }
    ~watchdog_t()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_done_changed.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done_changed;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace update_test
