#pragma once

// Reading PNG files through libpng into gray8, rgb8, rgba8, gray16, rgb16 or rgba16 images,
// samples unchanged (16-bit ones in the machine's byte order); gray-and-alpha files widen to
// RGBA as (g, g, g, a). Palette files and gray files of 1, 2 or 4 bits are not read.
// Every libpng error becomes an exception; libpng never exits or jumps past C++ frames.

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <string>

namespace gilext {

class png_reader {
public:
    // Checks the signature, creates the libpng structures and reads the header.
    explicit png_reader(boost::shared_ptr<FILE> file);
    ~png_reader();

    png_reader(const png_reader&) = delete;
    png_reader& operator=(const png_reader&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int bit_depth() const { return bit_depth_; }
    int color_type() const { return color_type_; }

    // Fills a view of the layout the file matches, of exactly the file's size.
    void apply(const any_image_view_t& view);

protected:
    boost::shared_ptr<FILE> file_;
    struct state;
    state* state_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int bit_depth_ = 0;
    int color_type_ = 0;
};

class png_reader_dynamic : public png_reader {
public:
    using png_reader::png_reader;
    void read_image(any_image_t& image);
};

// The alternative a file of this bit depth and colour type reads into, or -1.
int png_alternative(int bit_depth, int color_type);

} // namespace gilext
