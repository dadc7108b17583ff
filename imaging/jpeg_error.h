#pragma once

// libjpeg's fatal errors as exceptions. The error manager's error_exit formats the library's
// message and returns to a landing point set in the calling function (no exception passes
// through the library's C frames); that function then throws std::runtime_error with it.

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace gilext {

struct jpeg_error_manager {
    jpeg_error_mgr manager;
    std::jmp_buf landing;
    char message[JMSG_LENGTH_MAX];
};

// Fills `errors` with jpeg_std_error and throw_jpeg_error as its error_exit; a warning that
// the data ended early (premature end of file or of a data segment) is fatal as well.
jpeg_error_mgr* jpeg_install_errors(jpeg_error_manager& errors);

// The error_exit: keeps the formatted message and jumps to the landing point.
[[noreturn]] void throw_jpeg_error(j_common_ptr cinfo);

// Throws std::runtime_error with the kept message.
[[noreturn]] void raise_jpeg_error(const jpeg_error_manager& errors);

} // namespace gilext
