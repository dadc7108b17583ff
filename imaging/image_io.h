#pragma once

// The image file front end: reading and writing images by the file name's extension
// (case-insensitive). Read: png, jpg, jpeg, tif, tiff, bmp, tga, hdr, exr, ies; write: png,
// jpg, jpeg, tif, tiff, bmp, hdr, exr. A read also reports the file's gamma: 2.2 for the
// display-encoded formats, 1.0 for hdr, exr and ies (linear data).
//
// Failures are std::ios_base::failure with the failing step's message (image_io_error.h).
// A failed read leaves the caller's image (read_image) and gamma unchanged; a failed write
// leaves any existing file of that name unchanged (files are written under a temporary
// name and renamed over the target when complete).

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace gilext {

// Reads the file into a new image that `out` then owns; *gamma receives the file's gamma.
void read_image(const std::string& path, boost::shared_ptr<any_image_t>& out, float* gamma);

// Reads the file into `image`, which becomes the matched layout at the file's size. On
// failure *gamma is unchanged, and `image` too when the failure comes before the match.
void read_any_image(const std::string& path, any_image_t& image, float* gamma);

// Writes the held image; `quality` reaches only the JPEG writer.
void write_image(const std::string& path, const boost::shared_ptr<any_image_t>& image, int quality);
void write_view(const std::string& path, const any_image_view_t& view, int quality);

} // namespace gilext
