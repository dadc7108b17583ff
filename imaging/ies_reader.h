#pragma once

// Reading IES photometric profiles (".ies") as images: the candela table resampled into a
// 512 x 256 gray16f map (see ies_profile.h).

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <cstdio>

namespace gilext {

class ies_reader {
public:
    // The front end's fixed expectation: width 512, height 256, 16 bits, 1 channel.
    ies_reader(boost::shared_ptr<FILE> file, int width, int height, int bits_per_channel, int channels);

    int width() const { return width_; }
    int height() const { return height_; }

    // Reads, parses and samples the profile into a gray16f view of the expected size.
    void apply(const any_image_view_t& view);

protected:
    boost::shared_ptr<FILE> file_;
    int width_;
    int height_;
    int bits_per_channel_;
    int channels_;
};

class ies_reader_dynamic : public ies_reader {
public:
    using ies_reader::ies_reader;
    void read_image(any_image_t& image);
};

} // namespace gilext
