#pragma once

// Writing OpenEXR files through the library's RGBA interface: half R, G, B and A channels,
// ZIP compression, the data window (0, 0) to (width - 1, height - 1). Every layout is
// converted through rgba32f (the library's conversion; rgbe8 decoded) and then to half.

#include "imaging/pixel_types.h"

namespace gilext {

class output_file_t;

class exr_writer {
public:
    explicit exr_writer(output_file_t& file) : file_(file) {}

    void apply(const any_image_view_t& view);

private:
    output_file_t& file_;
};

} // namespace gilext
