#pragma once

// Interface icons: single-colour PNG files "icons/<name>-<w>x<h>.png" (see app/icons.h)
// whose alpha is the shape, tinted at load time with a colour of the style. On displays
// scaled by 1.5 or more the file of twice the size is read when it exists. A missing or
// unreadable file gives a placeholder of the asked size and colour and one log line that
// names the file, so no invalid bitmap ever reaches a toolbar or a button.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

class wxWindow;

namespace app {

// The window's display scale (its content scale factor: vertical DPI / 96).
double dpi_scale_factor(const wxWindow* window);

// 1 below a display scale of 1.5, else 2: which of the two files is read.
int icon_file_scale(double dpi_factor);

// "icons/<name>-<w>x<h>.png" for a logical size.
wxString icon_file_name(const wxString& name, const wxSize& size);

// Reads the icon for the display scale, gives every pixel the colour (alpha as drawn) and
// gives the bitmap the display scale as its scale factor. Stores the result in bitmap and
// returns it.
wxBitmap& load_icon_bitmap(const wxWindow* window, wxBitmap& bitmap, const wxString& name, const wxSize& size,
                           const wxColour& colour);
wxBitmap& load_icon_bitmap(double dpi_factor, wxBitmap& bitmap, const wxString& name, const wxSize& size,
                           const wxColour& colour, const std::vector<wxString>& resource_folders);

// As load_icon_bitmap, then resampled so that it covers exactly `wanted` logical pixels
// at the display scale.
wxBitmap& load_icon_bitmap_rescaled(const wxWindow* window, wxBitmap& bitmap, const wxString& name,
                                    const wxSize& size, const wxColour& colour, const wxSize& wanted);
wxBitmap& load_icon_bitmap_rescaled(double dpi_factor, wxBitmap& bitmap, const wxString& name, const wxSize& size,
                                    const wxColour& colour, const wxSize& wanted,
                                    const std::vector<wxString>& resource_folders);

} // namespace app
