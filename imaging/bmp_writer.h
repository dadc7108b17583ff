#pragma once

// Writing uncompressed 24-bit Windows bitmaps (".bmp"): the 54-byte header, then the rows
// from the bottom up as blue, green, red bytes, each padded to a multiple of four bytes.
// Views of every layout are converted to 8-bit RGB first (convert_row_to_8bit).

#include "imaging/pixel_types.h"

namespace gilext {

class output_file_t;

class bmp_writer {
public:
    explicit bmp_writer(output_file_t& file) : file_(file) {}

    void apply(const any_image_view_t& view);

private:
    output_file_t& file_;
};

} // namespace gilext
