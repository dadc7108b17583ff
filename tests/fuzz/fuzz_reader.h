#pragma once

// The body shared by the reader fuzz targets: the input becomes an in-memory file, the
// format's reader reads it through the front end's steps, and every rejection must be an
// exception (crashes, leaks and out-of-bounds accesses are what the sanitizers catch).

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>

template <typename Reader, typename... Args>
int fuzz_reader(const std::uint8_t* data, std::size_t size, Args... args)
{
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    try {
        gilext::any_image_t image;
        Reader reader(boost::shared_ptr<FILE>(file, &std::fclose), args...);
        reader.read_image(image);
    } catch (const std::exception&) {
    }
    return 0;
}
