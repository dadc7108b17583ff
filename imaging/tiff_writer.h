#pragma once

// Writing uncompressed 8-bit TIFF files through libtiff: one-channel views as gray
// (min-is-black), all others as RGB; every layout is converted to 8 bits first.

#include "imaging/pixel_types.h"

namespace gilext {

class output_file_t;

class tiff_writer {
public:
    // The file's stream is closed; libtiff writes the temporary file by name.
    explicit tiff_writer(output_file_t& file) : file_(file) {}

    void apply(const any_image_view_t& view);

private:
    output_file_t& file_;
};

} // namespace gilext
