#pragma once

// Reading OpenEXR files through the library's RGBA interface into rgba16f images of the data
// window's size; infinities become the largest finite half of their sign and NaNs 0.

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <memory>

#include <OpenEXR/ImfRgbaFile.h>

namespace gilext {

class imfIStream;

class exr_reader {
public:
    // Reads the header over the open file; refuses empty, inverted and oversized data windows.
    explicit exr_reader(boost::shared_ptr<FILE> file);
    ~exr_reader();

    int width() const { return width_; }
    int height() const { return height_; }

    // Fills an rgba16f view of exactly the data window's size.
    void apply(const any_image_view_t& view);

protected:
    boost::shared_ptr<FILE> file_;
    std::unique_ptr<imfIStream> stream_;
    std::unique_ptr<Imf::RgbaInputFile> input_;
    int min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
    int width_ = 0;
    int height_ = 0;
};

class exr_reader_dynamic : public exr_reader {
public:
    using exr_reader::exr_reader;
    void read_image(any_image_t& image);
};

// A channel with all exponent bits set: +inf becomes 65504, -inf -65504, NaN 0.
half replace_non_finite(half value);

} // namespace gilext
