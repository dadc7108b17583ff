#pragma once

// A rendered material preview stored in the material's own map: the JPEG of its colour
// under `_thumbnail_` and the JPEG of its alpha under `_thumbnail_alpha_`, which is what
// the library pages show for a material file.

#include "imaging/pixel_types.h"

#include "plexo/any_map.h"

namespace app {

// Sets the thumbnails of `material` from `preview`, which must hold 8-bit RGBA pixels
// (else boost::variant2::bad_variant_access): 3 channels for the colour and, unless
// `with_alpha` is false, the alpha byte alone for the alpha, each compressed at
// `jpeg_quality`.
void set_preview_thumbnails(const gilext::any_image_t& preview, int jpeg_quality, plexo::any_map& material,
                            bool with_alpha = true);

} // namespace app
