#pragma once

// Reading Truevision TGA files (".tga") of 24 or 32 bits per pixel, uncompressed (type 2)
// or run-length encoded (type 10), into rgb8 or rgba8 images. Rows are stored bottom-up
// unless the descriptor's origin bit says top-down (and right-to-left when its other
// origin bit is set).

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace gilext {

struct tga_header_t {
    bool compressed = false;
    int width = 0;
    int height = 0;
    int depth = 0;            // 24 or 32
    int bytes_per_pixel = 0;  // 3 or 4
    bool alpha = false;
    bool top_down = false;    // descriptor bit 5
    bool right_to_left = false; // descriptor bit 4
};

class tga_reader {
public:
    // Reads and checks the 18-byte header (tga_check_validity).
    explicit tga_reader(boost::shared_ptr<FILE> file);

    const tga_header_t& header() const { return header_; }
    int width() const { return header_.width; }
    int height() const { return header_.height; }

    // Fills an rgb8 (24-bit file) or rgba8 (32-bit file) view of exactly the file's size.
    void apply(const any_image_view_t& view);

protected:
    boost::shared_ptr<FILE> file_;
    tga_header_t header_;
};

// The front end's dynamic read: rgb8 for 24-bit files, rgba8 for 32-bit ones.
class tga_reader_dynamic : public tga_reader {
public:
    using tga_reader::tga_reader;
    void read_image(any_image_t& image);
};

// Decode into `pixels` (width x height x bytes-per-pixel bytes, file order: the file's
// first pixel first), each pixel stored as red, green, blue (, alpha).
void read_tga(FILE* file, const tga_header_t& header, std::uint8_t* pixels);
void read_compressed_tga(FILE* file, const tga_header_t& header, std::uint8_t* pixels);

} // namespace gilext
