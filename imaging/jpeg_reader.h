#pragma once

// Reading JPEG files through libjpeg into gray8 (grayscale files) or rgb8 (three-component
// files) images, baseline or progressive. The library's fatal errors become
// std::runtime_error with its message (throw_jpeg_error).

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <cstdio>

namespace gilext {

class jpeg_reader {
public:
    // Sets up the decompressor on the file and reads the header.
    explicit jpeg_reader(boost::shared_ptr<FILE> file);
    ~jpeg_reader();

    jpeg_reader(const jpeg_reader&) = delete;
    jpeg_reader& operator=(const jpeg_reader&) = delete;

    int width() const;
    int height() const;
    int out_color_space() const; // libjpeg's J_COLOR_SPACE after the header

    // Fills a gray8 or rgb8 view of exactly the file's size.
    void apply(const any_image_view_t& view);

protected:
    boost::shared_ptr<FILE> file_;
    struct state;
    state* state_;
};

class jpeg_reader_dynamic : public jpeg_reader {
public:
    using jpeg_reader::jpeg_reader;
    void read_image(any_image_t& image);
};

} // namespace gilext
