#pragma once

// One library item in the grid: its file, its JPEG thumbnail and its alpha thumbnail (a
// grey picture whose red channel is the coverage). The picture is read the first time the
// item is drawn, so building a page of hundreds of items reads no image file, and it is
// scaled once, then, to fit the grid's image size.

#include "app/wxThumbnailCtrl/wx_thumbnail_item.h"

#include <wx/image.h>

namespace app {

// A library thumbnail with its coverage: the two files as the library saves them.
struct thumbnail_pair_t {
    wxImage picture;
    wxImage coverage; // grey, the coverage in its red channel; not ok when there is none

    // Reads both files, silently; false when the thumbnail cannot be read. The coverage is
    // copied pixel by pixel, so a missing, unreadable or differently sized one is left out.
    bool load(const wxString& thumbnail, const wxString& alpha);
    // Resamples both (the coverage apart from the colours, so that neither weights the other).
    void rescale(int width, int height);
    // The picture, with the coverage as its alpha channel when there is one.
    wxBitmap bitmap();
};

class ImageThumbnailItem : public wxImageThumbnailItem {
public:
    ImageThumbnailItem(const wxString& file, const wxString& thumbnail, const wxString& alpha);

    // The library file; the grid's label.
    const wxString& file_name() const { return m_label; }
    const wxString& thumbnail_path() const { return m_thumbnail; }
    const wxString& alpha_path() const { return m_alpha; }
    // Whether Prepare leaves the loading to the first Draw (always so for library pages).
    bool deferred = true;

    // Loads the picture when it is not loaded yet, then draws it centred.
    bool Draw(wxDC& dc, wxThumbnailCtrl* grid, const wxRect& image, int flags, int index) override;
    // With force, drops the picture so that the next draw reads the files again.
    bool Prepare(wxThumbnailCtrl* grid, bool force) override;

    // True when a picture is (or already was) loaded; false, silently, when the thumbnail
    // is missing or unreadable. A missing, unreadable or differently sized alpha thumbnail
    // leaves the picture opaque.
    bool load_picture(wxThumbnailCtrl* grid);

private:
    wxString m_thumbnail;
    wxString m_alpha;

    wxDECLARE_CLASS(ImageThumbnailItem);
};

} // namespace app
