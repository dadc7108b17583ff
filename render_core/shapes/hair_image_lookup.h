#pragma once

// The image lookups of procedural hair: the full-resolution first level of an image, read
// bilinearly at a texture coordinate without any filtering beyond that blend.
//
// The image repeats (u − ⌊u⌋, v − ⌊v⌋); pixel centres sit at integer positions from
// corner to corner (fx = u′·(W − 1), fy = v′·(H − 1)), row 0 as stored, no flip of v.
// Pixels convert as the image library converts them, without gamma decoding: 8- and
// 16-bit channels scaled to [0, 1], half widened; alpha multiplies the colour channels
// first (in the channel's own type); gray from colour is the library's luminance.

#include "vorta_ns.h"

#include "images/i_image.h"

#include <array>

namespace VORTA_NS {

// True when `image` is not null and has a first level.
bool has_first_level(const i_image_t* image) noexcept;

// The gray value at (u, v); 1 without an image or level.
float sample_image_gray(const i_image_t* image, float u, float v);

// The colour at (u, v); (1, 1, 1) without an image or level.
std::array<float, 3> sample_image_rgb(const i_image_t* image, float u, float v);

} // namespace VORTA_NS
