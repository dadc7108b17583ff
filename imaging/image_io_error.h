#pragma once

// The failure convention of the image file layer: every message the layer raises itself is
// an std::ios_base::failure built from the text and std::io_errc::stream. The text starts
// with the failing reader, writer or step and a colon ("bmp_read: invalid header").

#include <ios>
#include <string>
#include <system_error>

namespace gilext {

[[noreturn]] inline void throw_io_failure(const std::string& message)
{
    throw std::ios_base::failure(message, std::make_error_code(std::io_errc::stream));
}

// The text a failure was raised with, without the description of its category that the
// standard library adds to what().
inline std::string failure_text(const std::ios_base::failure& failure)
{
    std::string text = failure.what();
    const std::string category = failure.code().message();
    if (text == category)
        return {};
    if (text.size() > category.size() + 2 && text.compare(text.size() - category.size() - 2, std::string::npos, ": " + category) == 0)
        text.resize(text.size() - category.size() - 2);
    return text;
}

// Largest image a reader will allocate, in pixels, and largest side. Every reader also checks
// the size against the bytes the file really holds before allocating anything.
inline constexpr unsigned long long max_image_pixels = 1ull << 28;
inline constexpr long long max_image_side = 1ll << 20;

// Whether width x height is a size a reader may allocate.
inline bool image_size_allowed(long long width, long long height)
{
    return width >= 1 && height >= 1 && width <= max_image_side && height <= max_image_side
        && static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <= max_image_pixels;
}

} // namespace gilext
