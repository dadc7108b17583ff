#pragma once

// Writing Radiance RGBE pictures (".hdr"): the signature, "FORMAT=32-bit_rle_rgbe", the
// resolution line "-Y <height> +X <width>", then the scanlines from the top. Scanlines of 8
// to 32767 pixels are written in the new run-length form, so that no flat scanline can be
// taken for a run-length one when read back; other widths are written flat.

#include "imaging/pixel_types.h"

#include <cstdint>
#include <vector>

namespace gilext {

class output_file_t;

class hdr_writer {
public:
    explicit hdr_writer(output_file_t& file) : file_(file) {}

    // Writes a view of any layout (see convert_row_to_rgbe8 for the conversions).
    void apply(const any_image_view_t& view);

private:
    output_file_t& file_;
};

// Appends one scanline of RGBE pixels (4 x width bytes) in the new run-length form: each
// component in turn as packets, runs of 4 or more equal bytes as (128 + n, value) with n up
// to 127, everything else as literal packets of up to 128 bytes.
void encode_hdr_rle_scanline(const std::uint8_t* pixels, int width, std::vector<std::uint8_t>& out);

} // namespace gilext
