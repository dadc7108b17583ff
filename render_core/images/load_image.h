#pragma once

// Reading an image file into a tiled image: the image file front end's readers (format by
// the name's extension), their layout matching, messages and gamma, with the pixels kept
// in 16 x 16 tiles (alignment 1, as the readers leave them).

#include "vorta_ns.h"

#include "imaging/tiled_image.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace VORTA_NS {

// On success `image` receives a new image of the file's layout and size and *gamma the
// file's gamma (2.2 for png, jpg, jpeg, tif, tiff, bmp and tga; 1.0 for hdr, exr and ies).
// Failures (std::ios_base::failure with the reader's message, std::bad_alloc) leave both
// unchanged.
void load_image(const std::string& path, boost::shared_ptr<gilext::any_tiled_image_t>& image, float* gamma);

// A tiled copy of a linear image with the given alignment.
gilext::any_tiled_image_t to_tiled_image(const gilext::any_image_const_view_t& src, std::size_t alignment);

} // namespace VORTA_NS
