/*
 * Finds and loads the bitmap file for a display scale. find_size_suffix reads the size written in
 * a name. scale_bitmap_variant multiplies that size by the scale, or the bitmap's own size when
 * the name has none, and tries the file that carries the new size. Failing that, it rescales the
 * file it started from. Every read goes through read_bitmap, so a missing file shows only as an
 * invalid bitmap.
 */
#include "app/ui/bitmap_for_scale.h"

#include "app/core/text/find_resource_file.h"

#include <wx/image.h>
#include <wx/log.h>

#include <climits>
#include <cmath>
#include <optional>

namespace app {

namespace {

// The parts of a bitmap name around its size suffix.
struct size_suffix {
    // '_' when the name has an underscore before its last character, else '-'.
    wxChar sep = '-';
    bool present = false;
    int width = 0;
    int height = 0;
};

std::optional<int> whole_number(const wxString& text)
{
    long v = 0;
    // ToLong must consume the whole text, so "16a" gives nothing, and a value outside int is
    // refused too.
    if (text.empty() || !text.ToLong(&v, 10) || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

size_suffix find_size_suffix(const wxString& name)
{
    size_suffix suffix;
    const int last_underscore = name.Find('_', true);
    if (last_underscore != wxNOT_FOUND && size_t(last_underscore) + 1 < name.length())
        suffix.sep = '_';
    // Example: "icons/play-16x16.png" gives "16x16.png" here, then "16x16" below, so width 16 and
    // height 16; a part without a '.' becomes empty and has no suffix.
    wxString s = name.Find(suffix.sep, true) == wxNOT_FOUND ? name : name.AfterLast(suffix.sep);
    s = s.Find('.', true) == wxNOT_FOUND ? wxString() : s.BeforeLast('.');
    if (s.Find('x', true) == wxNOT_FOUND)
        return suffix;
    const auto w = whole_number(s.BeforeLast('x'));
    const auto h = whole_number(s.AfterLast('x'));
    if (w && h) {
        suffix.present = true;
        suffix.width = *w;
        suffix.height = *h;
    }
    return suffix;
}

// Loads without wx's error log: a missing or unreadable file is reported by the result.
wxBitmap read_bitmap(const wxString& path)
{
    wxBitmap bitmap;
    if (path.empty())
        return bitmap;
    wxLogNull quiet;
    bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    return bitmap;
}

} // namespace

bool load_bitmap_for_scale(wxBitmap& bitmap, const wxString& name, double scale,
                           const std::vector<wxString>& resource_folders)
{
    bitmap = read_bitmap(find_resource_file(name, resource_folders));
    return scale_bitmap_variant(bitmap, name, scale, resource_folders);
}

bool scale_bitmap_variant(wxBitmap& bitmap, const wxString& name, double scale,
                          const std::vector<wxString>& resource_folders)
{
    if (!bitmap.IsOk())
        return false;
    int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const size_suffix suffix = name.empty() ? size_suffix{} : find_size_suffix(name);
    if (suffix.present) {
        w = suffix.width;
        h = suffix.height;
    }
    // Example: 16x16 at scale 2 gives 32x32; at scale 1 the sizes match and the bitmap comes back
    // untouched, with no scale factor set.
    const int tw = int(std::lround(w * scale)), th = int(std::lround(h * scale));
    if (tw == w && th == h)
        return true;

    if (!name.empty()) {
        const wxString stem = suffix.present ? name.BeforeLast(suffix.sep) : name.BeforeLast('.');
        // The same stem, separator and extension with the target size, e.g.
        // "icons/play-32x32.png".
        const wxString candidate =
            stem + suffix.sep + wxString::Format("%ix%i", tw, th) + '.' + name.AfterLast('.');
        // A variant that exists but cannot be read falls back to scaling the original.
        wxBitmap variant = read_bitmap(find_resource_file(candidate, resource_folders));
        if (variant.IsOk()) {
            variant.SetScaleFactor(scale);
            bitmap = variant;
            return true;
        }
        // Rescaling starts from the file again rather than from the bitmap as passed in.
        wxBitmap original = read_bitmap(find_resource_file(name, resource_folders));
        if (original.IsOk())
            bitmap = original;
    }
    wxImage image = bitmap.ConvertToImage();
    // The new size comes from the image's own pixel size, not from the size in the suffix.
    image.Rescale(int(std::lround(image.GetWidth() * scale)), int(std::lround(image.GetHeight() * scale)),
                  wxIMAGE_QUALITY_HIGH);
    bitmap = wxBitmap(image);
    bitmap.SetScaleFactor(scale);
    return true;
}

} // namespace app
