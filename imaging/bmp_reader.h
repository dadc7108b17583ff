#pragma once

// Reading uncompressed 24- and 32-bit Windows bitmaps (".bmp") into rgb8 images. Two header
// forms are accepted: the 40-byte information header and the 12-byte core header. Rows run
// bottom-up, or top-down when the information header's height is negative.

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstdio>

namespace gilext {

struct bmp_header_t {
    bool core = false;           // 12-byte core header
    int width = 0;
    int height = 0;              // always positive
    bool top_down = false;       // rows stored from the top
    int bit_count = 0;           // 24 or 32 once accepted
    std::uint32_t compression = 0;
    std::uint32_t data_offset = 0; // bfOffBits
};

class bmp_reader {
public:
    // Reads and checks the headers (bmp_read).
    explicit bmp_reader(boost::shared_ptr<FILE> file);

    const bmp_header_t& header() const { return header_; }
    int width() const { return header_.width; }
    int height() const { return header_.height; }

    // Fills an rgb8 view of exactly the file's size; the view's top row is the picture's top.
    void apply(const any_image_view_t& view);

protected:
    boost::shared_ptr<FILE> file_;
    bmp_header_t header_;
};

// The front end's dynamic read: every accepted bitmap is rgb8.
class bmp_reader_dynamic : public bmp_reader {
public:
    using bmp_reader::bmp_reader;
    void read_image(any_image_t& image);
};

// The 8-bit value of one bit-field channel of a 32-bit pixel word: the field is shifted down
// to bit 0 and scaled to 8 bits (narrower fields move up, wider ones keep their top 8 bits).
std::uint8_t bmp_bitfield_channel(std::uint32_t word, std::uint32_t mask);

} // namespace gilext
