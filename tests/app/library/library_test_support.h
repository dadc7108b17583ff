#pragma once

// Shared pieces of the library tests: a fresh folder per test and whole-file helpers.

#include <gtest/gtest.h>

#include <wx/colour.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Colours in failure messages as their components.
inline void PrintTo(const wxColour& colour, std::ostream* os)
{
    *os << "(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue()) << ")";
}

namespace library_test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
class temp_folder_t {
public:
    temp_folder_t()
    {
        static std::atomic<int> counter{0};
        m_path = fs::temp_directory_path() /
                 ("lumivex_library_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        m_path = fs::canonical(m_path);
    }
    ~temp_folder_t()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    temp_folder_t(const temp_folder_t&) = delete;
    temp_folder_t& operator=(const temp_folder_t&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& name) const { return m_path / name; }

private:
    fs::path m_path;
};

inline std::string read_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

} // namespace library_test
