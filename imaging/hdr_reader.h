#pragma once

// Reading Radiance RGBE pictures (".hdr") into rgbe8 images: the header on construction,
// the scanlines (flat, old run-length or new run-length form) by apply().

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace gilext {

class hdr_reader {
public:
    // Reads and checks the signature line, skips the header lines and reads the resolution
    // line; the file is then positioned at the first pixel byte.
    explicit hdr_reader(boost::shared_ptr<FILE> file);

    int width() const { return width_; }
    int height() const { return height_; }

    // Fills an rgbe8 view of exactly the file's size, top scanline first.
    void apply(const any_image_view_t& view);

protected:
    boost::shared_ptr<FILE> file_;
    int width_ = 0;
    int height_ = 0;
};

// The front end's dynamic read: every Radiance file is rgbe8.
class hdr_reader_dynamic : public hdr_reader {
public:
    using hdr_reader::hdr_reader;
    void read_image(any_image_t& image);
};

// Decodes `height` scanlines of `width` pixels from `data` into rows of 4 x width bytes at
// `first`, `row_stride` apart. Throws "hdr_read_view: unexpected end of pixel data" when the
// data ends before the last pixel. Never reads or writes outside the given ranges.
void decode_hdr_scanlines(const std::uint8_t* data, std::size_t size, int width, int height,
    std::uint8_t* first, std::ptrdiff_t row_stride);

} // namespace gilext
