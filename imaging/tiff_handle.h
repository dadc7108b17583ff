#pragma once

// A libtiff handle whose error and warning messages are kept with it instead of going to
// libtiff's process-wide handlers.

#include <tiffio.h>

#include <string>

namespace gilext {

struct tiff_handle {
    TIFF* tiff = nullptr;
    std::string last_error;

    // Opens `path` with `mode`; false when libtiff cannot.
    bool open(const std::string& path, const char* mode);
    // Closes the handle (for a writer this writes the directory).
    void close();
    ~tiff_handle() { close(); }
};

} // namespace gilext
