#pragma once

// One cell's content in the thumbnail grid: a cached picture and a label, which is a file
// path (the grid shows its name and, optionally, its extension).

#include <wx/bitmap.h>
#include <wx/object.h>
#include <wx/string.h>

class wxDC;
class wxRect;
class wxThumbnailCtrl;

// Paint flags handed to wxThumbnailItem::Draw and wxThumbnailItem::PaintFrame.
enum {
    wxTHUMB_ITEM_SELECTED = 0x1,
    wxTHUMB_ITEM_CTRL_FOCUSED = 0x4,
    wxTHUMB_ITEM_IS_FOCUS = 0x8,
    wxTHUMB_ITEM_HOVER = 0x10,
};

class wxThumbnailItem : public wxObject {
public:
    explicit wxThumbnailItem(const wxString& label = wxString()) : m_label(label) {}

    const wxString& GetLabel() const { return m_label; }
    void SetLabel(const wxString& label) { m_label = label; }
    const wxBitmap& GetCachedBitmap() const { return m_bitmap; }
    void SetCachedBitmap(const wxBitmap& bitmap) { m_bitmap = bitmap; }

    // Asks the control to repaint this item's cell; true.
    virtual bool Repaint(wxThumbnailCtrl* ctrl, int index);
    // Draws the picture into the image rectangle; subclasses provide it.
    virtual bool Draw(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& image, int flags, int index);
    // Paints the cell's background, bevel, labels and the focus outline; true.
    virtual bool PaintFrame(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& cell, const wxRect& image, int flags, int index);
    // Called once when the item is added (force false); nothing to prepare here.
    virtual bool Prepare(wxThumbnailCtrl* ctrl, bool force);

protected:
    wxBitmap m_bitmap;
    wxString m_label;

private:
    wxDECLARE_CLASS(wxThumbnailItem);
};

// An item that draws its cached bitmap centred in the image rectangle.
class wxImageThumbnailItem : public wxThumbnailItem {
public:
    using wxThumbnailItem::wxThumbnailItem;

    bool Draw(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& image, int flags, int index) override;

private:
    wxDECLARE_CLASS(wxImageThumbnailItem);
};
