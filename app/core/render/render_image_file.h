#pragma once

// The rendered picture as a file: high-dynamic-range formats (.exr, .hdr, in any case)
// receive the linear float image, every other format the 8-bit display image (both as
// compute_images makes them); the image library picks the format by the extension.

#include "render_api/i_renderer.h"

#include <wx/string.h>

#include <memory>
#include <string>

namespace app {

// Writes the picture of `buffer` to `path` (UTF-8); JPEG at quality 100. Failures are the
// image library's exceptions (std::ios_base::failure with the writer's message).
void write_render_image(const std::string& path, const plexo::iptr<vorta::i_renderer_t>& renderer,
                        const std::shared_ptr<vorta::render_buffer_t>& buffer);

// True for the extensions (with their dot, any case) that receive the float image.
bool is_hdr_image_extension(const std::string& extension);

// The Save Image dialog's filters. Every pattern appears in lower and upper case, because
// the file dialog of some platforms matches case-sensitively.
wxString save_image_wildcard();

} // namespace app
