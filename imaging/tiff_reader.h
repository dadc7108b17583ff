#pragma once

// Reading TIFF files through libtiff, scanline by scanline, into gray8, rgb8, rgba8, gray16,
// rgb16, rgba16, gray32f, rgb32f or rgba32f images (8 and 16-bit unsigned or 32-bit float
// samples; gray min-is-black or RGB). Contiguous and separate sample planes are read; other
// sample formats are refused. libtiff's messages stay with the handle (no process-wide
// handler is touched).

#include "imaging/pixel_types.h"

#include <string>

namespace gilext {

class tiff_reader {
public:
    // Opens the file (UTF-8 name) for reading.
    explicit tiff_reader(const std::string& path);
    ~tiff_reader();

    tiff_reader(const tiff_reader&) = delete;
    tiff_reader& operator=(const tiff_reader&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // BitsPerSample, PhotometricInterpretation and SamplesPerPixel (0 when absent).
    int bits_per_sample() const { return bits_; }
    int photometric() const { return photometric_; }
    int samples_per_pixel() const { return samples_; }

    void apply(const any_image_view_t& view);

protected:
    struct state;
    state* state_;
    int width_ = 0;
    int height_ = 0;
    int bits_ = 0;
    int photometric_ = 0;
    int samples_ = 0;
};

class tiff_reader_dynamic : public tiff_reader {
public:
    using tiff_reader::tiff_reader;
    void read_image(any_image_t& image);
};

// The alternative of (bits per sample, photometric, samples per pixel), or -1.
int tiff_alternative(int bits, int photometric, int samples);

} // namespace gilext
