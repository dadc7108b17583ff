#pragma once

// The plain memory of a dynamic view, for the file readers and writers: they check the
// alternative and size, then move bytes row by row.

#include "imaging/pixel_types.h"

#include <cstddef>
#include <cstdint>

namespace gilext {

struct raw_view_t {
    int index = 0;              // alternative, see pixel_index
    std::ptrdiff_t width = 0;
    std::ptrdiff_t height = 0;
    std::ptrdiff_t row_stride = 0; // bytes from one row to the next
    std::uint8_t* first = nullptr; // first byte of the top row

    std::uint8_t* row(std::ptrdiff_t y) const { return first + y * row_stride; }
};

raw_view_t raw_view(const any_image_view_t& view);

// Makes `image` a new image of alternative `index` at width x height with packed rows; the
// previous image is released. Throws when the size is outside the readers' limits.
void prepare_image(any_image_t& image, int index, std::ptrdiff_t width, std::ptrdiff_t height);

} // namespace gilext
