#pragma once

// Writing JPEG files through libjpeg at a quality of 1 to 100: one-channel views as
// grayscale files, all others as YCbCr colour files (alpha is never stored). Every layout is
// converted to 8 bits first (convert_row_to_8bit).

#include "imaging/pixel_types.h"

namespace gilext {

class output_file_t;

class jpeg_writer {
public:
    jpeg_writer(output_file_t& file, int quality) : file_(file), quality_(quality) {}

    void apply(const any_image_view_t& view);

private:
    output_file_t& file_;
    int quality_;
};

} // namespace gilext
