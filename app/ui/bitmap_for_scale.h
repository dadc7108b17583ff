#pragma once

// Bitmaps for a display scale. Icons are named with their size before the extension
// ("name-16x16.png", "name_16x16.png"); at scale 2 the file of the doubled size is used
// when it exists, otherwise the bitmap is scaled up with high quality. Files are looked
// up with find_resource_file over the given resource folders, by default those the folder
// registry found at start-up.

#include "app/core/text/resource_folders.h"

#include <wx/bitmap.h>
#include <wx/string.h>

#include <vector>

namespace app {

// Loads name (any bitmap type), then swaps it for its variant at scale. False, with an
// invalid bitmap, when the file cannot be found or read.
bool load_bitmap_for_scale(wxBitmap& bitmap, const wxString& name, double scale,
                           const std::vector<wxString>& resource_folders = app::resource_folders());

// Replaces a valid bitmap loaded from name by its variant at scale: the file whose size
// suffix is the bitmap's size times scale when it exists, else the bitmap rescaled. The
// result carries scale as its scale factor. False only for an invalid bitmap.
bool scale_bitmap_variant(wxBitmap& bitmap, const wxString& name, double scale,
                          const std::vector<wxString>& resource_folders = app::resource_folders());

} // namespace app
