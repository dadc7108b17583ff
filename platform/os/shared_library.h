#pragma once

#include <filesystem>
#include <string>

namespace os {

// A shared library opened with RTLD_NOW | RTLD_LOCAL; closed by the destructor.
class shared_library {
public:
    shared_library() = default;
    shared_library(const shared_library&) = delete;
    shared_library& operator=(const shared_library&) = delete;
    shared_library(shared_library&& o) noexcept;
    shared_library& operator=(shared_library&& o) noexcept;
    ~shared_library();

    // Opens `file`; on failure returns false and error() holds the system's text.
    bool open(const std::filesystem::path& file);
    void close();
    bool is_open() const noexcept { return m_handle != nullptr; }

    // The address of `name`, or null with error() holding the system's text.
    void* symbol(const char* name);

    const std::string& error() const noexcept { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace os
