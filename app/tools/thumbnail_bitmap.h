#pragma once

// An asset's stored thumbnail (the JPEG bytes under `_thumbnail_` of its information map)
// as a bitmap that shows at a given logical size on the window's display.

#include "plexo/any_map.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <filesystem>

class wxWindow;

namespace app {

class app_manager_t;

// `scale` is the display's scale factor (1 or 2): the image holds size × scale pixels and
// the bitmap carries the scale, so it shows at `size`. Without a thumbnail, or with one
// that does not decode, `out` becomes an empty (invalid) bitmap.
void make_thumbnail_bitmap(wxBitmap& out, double scale, const plexo::any_map& info, const wxSize& size);
// The same at the scale of the window's display (the main window's, for windows on it).
void make_thumbnail_bitmap(wxBitmap& out, const wxWindow* window, const plexo::any_map& info, const wxSize& size);

// The information map the asset manager holds for an asset file; empty when the file is
// missing or unreadable (the entry then shows without a thumbnail).
plexo::any_map stored_asset_info(app_manager_t& app, const std::filesystem::path& file);

} // namespace app
