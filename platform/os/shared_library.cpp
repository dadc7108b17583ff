/*
 * Owns one dlopen handle. open closes any earlier handle first, symbol looks names up in the
 * handle, and every failure stores the loader's text in m_error for error() to return.
 */
#include "os/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace os {

shared_library::shared_library(shared_library&& o) noexcept
    : m_handle(std::exchange(o.m_handle, nullptr)), m_error(std::move(o.m_error))
{
}

shared_library& shared_library::operator=(shared_library&& o) noexcept
{
    if (this != &o) {
        // The current handle is closed before the other's is taken, so the old one is not leaked;
        // the self check keeps x = std::move(x) from closing itself.
        close();
        m_handle = std::exchange(o.m_handle, nullptr);
        m_error = std::move(o.m_error);
    }
    return *this;
}

shared_library::~shared_library() { close(); }

bool shared_library::open(const std::filesystem::path& file)
{
    close();
    m_error.clear();
    m_handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = ::dlerror();
        m_error = e ? e : "cannot open shared library";
        return false;
    }
    return true;
}

void shared_library::close()
{
    if (m_handle) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* shared_library::symbol(const char* name)
{
    if (!m_handle) {
        m_error = "library not open";
        return nullptr;
    }
    ::dlerror();
    // The dlerror call just before this clears any stale message. A null from dlsym can then be
    // told apart as a fresh error, and when no text exists the fallback names the symbol.
    void* address = ::dlsym(m_handle, name);
    if (!address) {
        const char* e = ::dlerror();
        m_error = e ? e : std::string("undefined symbol: ") + name;
    }
    return address;
}

} // namespace os
