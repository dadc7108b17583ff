#pragma once

// Shared pieces of the package tests: a progress dialog stand-in that records every report
// and can cancel like the user, and a standard library in a temporary folder with the
// process's temporary folder moved inside it.

#include "app/core/jobs/job_progress.h"
#include "app/update/zip_test_support.h"

#include <boost/filesystem.hpp>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace package_test {

namespace fs = boost::filesystem;

class recorder_t : public app::job_progress_t {
public:
    bool update(std::int64_t value, const std::string& message) override
    {
        std::function<void(std::int64_t, const std::string&)> hook;
        {
            std::lock_guard lock(m_mutex);
            m_reports.emplace_back(value, message);
            hook = on_report;
        }
        if (hook)
            hook(value, message);
        return !cancelled;
    }
    bool is_cancelled() const override { return cancelled; }
    std::vector<std::pair<std::int64_t, std::string>> reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

    std::atomic<bool> cancelled{false};
    // Runs after each report, on the job's thread (set before the run).
    std::function<void(std::int64_t, const std::string&)> on_report;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::int64_t, std::string>> m_reports;
};

// "StandardLibrary" with its four kind folders, and TMPDIR pointing at a folder of its own
// for as long as the object lives.
class library_t {
public:
    library_t()
    {
        root = fs::temp_directory_path() / fs::unique_path("lumivex_stdlib_%%%%-%%%%-%%%%");
        for (const char* kind : {"Materials", "Environments", "Backgrounds", "Assets"})
            fs::create_directories(root / "StandardLibrary" / kind);
        fs::create_directories(root / "tmp");
        const char* old = std::getenv("TMPDIR");
        m_old_tmpdir = old ? old : "";
        m_had_tmpdir = old != nullptr;
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
    }
    ~library_t()
    {
        if (m_had_tmpdir)
            setenv("TMPDIR", m_old_tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        boost::system::error_code ec;
        fs::remove_all(root, ec);
    }
    library_t(const library_t&) = delete;
    library_t& operator=(const library_t&) = delete;

    fs::path std_lib() const { return root / "StandardLibrary"; }
    fs::path materials() const { return std_lib() / "Materials"; }
    fs::path temporary() const { return root / "tmp"; }
    // The library and the temporary folder as they are now.
    zip_test::tree_t state() const
    {
        zip_test::tree_t tree = zip_test::snapshot(std_lib());
        for (const auto& [path, node] : zip_test::snapshot(temporary()))
            tree["tmp/" + path] = node;
        return tree;
    }

    fs::path root;

private:
    std::string m_old_tmpdir;
    bool m_had_tmpdir = false;
};

// A package archive: the folder `name` with its version file and a file of `size` bytes.
inline std::string package_zip(const std::string& name, const std::string& version, std::size_t size = 100)
{
    return zip_test::make_zip({zip_test::folder(name + "/"),
                               {name + "/version", version + "\n"},
                               {name + "/data.bin", std::string(size, 'd')}});
}

} // namespace package_test
