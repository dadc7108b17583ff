#pragma once

// Shared by the main-window tests: the built resource folder and reading a tool's look.

#include "app/core/resource_folders.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdlib>
#include <string>

namespace mwtest {

inline wxString res_dir() { return wxString::FromUTF8(LUMIVEX_BIN_DIR "/../res"); }

// Icons resolve against the build's resource folder, as they do against the program's.
inline void use_built_resources() { app::set_resource_folders({res_dir()}); }

inline wxImage icon_file(const std::string& name, int size)
{
    wxImage image;
    wxLogNull quiet;
    image.LoadFile(res_dir() + "/icons/" + wxString::FromUTF8(name) + wxString::Format("-%dx%d.png", size, size),
                   wxBITMAP_TYPE_PNG);
    return image;
}

// True when bitmap is the icon file of that size drawn in colour: the same alpha
// everywhere and the colour wherever a pixel shows.
inline bool shows_icon(const wxBitmap& bitmap, const std::string& name, const wxColour& colour, int size = 32)
{
    const wxImage want = icon_file(name, size);
    const wxImage got = bitmap.ConvertToImage();
    if (!want.IsOk() || !got.IsOk() || want.GetSize() != got.GetSize() || !got.HasAlpha())
        return false;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (std::abs(int(got.GetAlpha(x, y)) - int(want.GetAlpha(x, y))) > 1)
                return false;
            if (got.GetAlpha(x, y) > 0 && wxColour(got.GetRed(x, y), got.GetGreen(x, y), got.GetBlue(x, y)) !=
                                              wxColour(colour.Red(), colour.Green(), colour.Blue()))
                return false;
        }
    return true;
}

} // namespace mwtest
