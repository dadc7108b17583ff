#pragma once

// Shared pieces of the application-core tests: the toolkit's base library started once
// per program, a temporary folder, a log target that records, message boxes answered by
// the test, and small file helpers.

#include "app/core/application/app_folders.h"
#include "app/core/jobs/message_box.h"
#include "support/recorded_message_boxes.h"

#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/log.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace core_test {

namespace fs = boost::filesystem;

class wx_base_environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_init = std::make_unique<wxInitializer>();
        ASSERT_TRUE(m_init->IsOk());
    }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};

inline ::testing::Environment* const wx_base = ::testing::AddGlobalTestEnvironment(new wx_base_environment);

// A fresh folder, removed with everything in it at the end of the test. The working
// directory goes back to where it was, since the folder registry changes it.
class temp_folder_t {
public:
    temp_folder_t() : m_cwd(fs::current_path())
    {
        m_path = fs::temp_directory_path() / fs::unique_path("lumivex_core_%%%%-%%%%-%%%%");
        fs::create_directories(m_path);
        m_path = fs::canonical(m_path);
    }
    ~temp_folder_t()
    {
        boost::system::error_code ec;
        fs::current_path(m_cwd, ec);
        fs::remove_all(m_path, ec);
    }
    temp_folder_t(const temp_folder_t&) = delete;
    temp_folder_t& operator=(const temp_folder_t&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& rest) const { return m_path / rest; }

private:
    fs::path m_cwd;
    fs::path m_path;
};

// Folder-registry inputs that keep every per-user folder inside `t`: an empty home folder,
// its XDG data folder, and the home folder as Documents.
inline app::app_folder_inputs_t inputs_in(const temp_folder_t& t, const fs::path& executable_folder)
{
    app::app_folder_inputs_t in;
    in.executable_folder = executable_folder;
    in.home = t / "home";
    in.local_data = t / "home" / ".local" / "share";
    in.documents = t / "home";
    return in;
}

inline void write_text(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file.string(), std::ios::binary);
    out << text;
}

inline std::string read_text(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records every message that reaches it while it is the active target.
class recording_log_t : public wxLog {
public:
    struct record_t {
        wxLogLevel level;
        wxString text;
        wxLongLong_t timestamp_ms;
    };

    std::vector<wxString> messages()
    {
        std::vector<wxString> texts;
        for (const record_t& r : records())
            texts.push_back(r.text);
        return texts;
    }

    std::vector<record_t> records()
    {
        wxLog::FlushActive(); // messages of other threads wait for the main thread
        std::lock_guard lock(m_mutex);
        return m_records;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        std::lock_guard lock(m_mutex);
        m_records.push_back({level, msg, info.timestampMS});
    }

private:
    std::mutex m_mutex;
    std::vector<record_t> m_records;
};

// Makes `log` the active target for its lifetime.
class log_capture_t {
public:
    log_capture_t() { m_previous = wxLog::SetActiveTarget(&m_log); }
    ~log_capture_t()
    {
        wxLog::FlushActive();
        wxLog::SetActiveTarget(m_previous);
    }
    std::vector<wxString> messages() { return m_log.messages(); }
    std::vector<recording_log_t::record_t> records() { return m_log.records(); }

private:
    recording_log_t m_log;
    wxLog* m_previous = nullptr;
};

// Answers every message box with wxOK and keeps (message, caption) of each.
class message_boxes_t {
public:
    message_boxes_t() : m_previous(test_support::record_message_boxes(shown)) {}
    ~message_boxes_t() { app::set_message_box_handler(std::move(m_previous)); }

    std::vector<std::pair<wxString, wxString>> shown;

private:
    app::message_box_handler_t m_previous;
};

// Sets or removes an environment variable for one test.
class scoped_env_t {
public:
    scoped_env_t(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~scoped_env_t() { set(m_old); }

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace core_test
