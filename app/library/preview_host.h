#pragma once

// What the preview popups need of the main window and the render scene: the main
// window's line colour, font size and DPI scale, and the image levels the render scene
// samples. The program's default reads them through the application core; tests and the
// main window can give their own.

#include "imaging/tiled_image.h"
#include "plexo/any_map.h"
#include "plexo/unknown.h"

#include <wx/colour.h>

#include <memory>

namespace app {

class app_manager_t;

class preview_host_t {
public:
    virtual ~preview_host_t() = default;
    // The colour of the popups' one-pixel frame.
    virtual wxColour line_colour() const = 0;
    // The width in pixels of the text "M" in the main window's font.
    virtual int em_width() const = 0;
    // The main window's dots per inch divided by 96.
    virtual double dpi_scale_factor() const = 0;
    // The mip levels, largest first, of the image that `params` name for `node`; empty
    // when the image cannot be made.
    virtual gilext::tiled_levels_t image_levels(const plexo::any_map& params, const plexo::iptr<plexo::i_unknown_t>& node) = 0;
};

// The program's host: the application's top window (the main window) for the font and
// the DPI scale, the document's render scene (app->render_scene) for the images, and the
// line colour of the main window's style (the shadow colour of the system theme while
// there is no main window).
std::shared_ptr<preview_host_t> make_app_preview_host(app_manager_t* app);

} // namespace app
