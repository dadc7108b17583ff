#pragma once

// Writing PNG files through libpng: 8-bit gray, RGB or RGBA by the view's channel count,
// every layout converted to 8 bits first (convert_row_to_8bit). No ancillary chunks.

#include "imaging/pixel_types.h"

namespace gilext {

class output_file_t;

class png_writer {
public:
    explicit png_writer(output_file_t& file) : file_(file) {}

    void apply(const any_image_view_t& view);

private:
    output_file_t& file_;
};

} // namespace gilext
