/*
 * Paints one thumbnail cell. The base item draws the background, the bevel, the file-name labels
 * and the focus outline, using the control's colours, margin and style flags, and leaves the
 * picture to subclasses. The image item draws its cached bitmap. PaintFrame assumes the image
 * rectangle has equal gaps above and below it inside the cell, and puts the labels in those gaps.
 */
#include "app/wxThumbnailCtrl/wx_thumbnail_item.h"

#include "app/wxThumbnailCtrl/wx_thumbnail_ctrl.h"

#include <wx/dc.h>
#include <wx/filename.h>

#include <algorithm>

wxIMPLEMENT_CLASS(wxThumbnailItem, wxObject);
wxIMPLEMENT_CLASS(wxImageThumbnailItem, wxThumbnailItem);

bool wxThumbnailItem::Repaint(wxThumbnailCtrl* ctrl, int index)
{
    ctrl->RefreshCell(index);
    return true;
}

bool wxThumbnailItem::Draw(wxDC&, wxThumbnailCtrl*, const wxRect&, int, int)
{
    // Reaching the base Draw means the item type paints no picture; the assertion reports it and
    // false is returned.
    wxFAIL_MSG("Override wxThumbnailCtrl::Draw function and provide your implementaion.");
    return false;
}

bool wxThumbnailItem::Prepare(wxThumbnailCtrl*, bool) { return false; }

namespace {

// Draws `text` at the top of `clip`, centred across it, clipped to it.
void draw_clipped_centred(wxDC& dc, const wxString& text, const wxRect& clip)
{
    dc.SetClippingRegion(clip);
    const int width = dc.GetTextExtent(text).GetWidth();
    // A label wider than the band starts at the band's left edge and is cut on the right. For a
    // band 100 wide and text 140 wide, the offset is max(0, -20) = 0.
    dc.DrawText(text, clip.x + std::max(0, (clip.width - width) / 2), clip.y);
    dc.DestroyClippingRegion();
}

} // namespace

bool wxThumbnailItem::PaintFrame(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& r, const wxRect& i, int flags, int)
{
    const bool selected = flags & wxTHUMB_ITEM_SELECTED;
    // Unselected cells use the cell colour. Selected cells use the focused or unfocused selection
    // colour, depending on whether the control has focus.
    const wxColour background = !selected                             ? ctrl->GetCellColour()
                                : (flags & wxTHUMB_ITEM_CTRL_FOCUSED) ? ctrl->GetFocusedSelectionColour()
                                                                      : ctrl->GetUnfocusedSelectionColour();
    dc.SetBrush(wxBrush(background));
    dc.SetPen(wxPen(background, 1));
    dc.DrawRectangle(r);

    // Raised when unselected, sunken when selected.
    const wxPen& shade = selected ? *wxWHITE_PEN : *wxBLACK_PEN;
    const wxPen& light = selected ? *wxBLACK_PEN : *wxWHITE_PEN;
    dc.SetPen(shade);
    // The right and bottom edges get the shade pen, and the top and left edges get the light pen.
    // Swapping the two when selected turns the raised bevel into a sunken one.
    dc.DrawLine(r.x + r.width - 1, r.y, r.x + r.width - 1, r.y + r.height - 1);
    dc.DrawLine(r.x, r.y + r.height - 1, r.x + r.width, r.y + r.height - 1);
    dc.SetPen(light);
    dc.DrawLine(r.x, r.y, r.x + r.width - 1, r.y);
    dc.DrawLine(r.x, r.y, r.x, r.y + r.height - 1);

    if (!m_label.empty()) {
        wxString folder, name, extension;
        wxFileName::SplitPath(m_label, &folder, &name, &extension);
        const int m = ctrl->GetMargin();
        // The gap above and below the image. A 120-pixel cell around an 80-pixel image gives d =
        // 20, so each label band is 20 - 2m high.
        const int d = (r.height - i.height) / 2;
        const int text_height = ctrl->GetTextHeight();
        dc.SetFont(ctrl->GetFont());
        dc.SetTextForeground(selected ? *wxWHITE : ctrl->GetLabelColour());
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        if (ctrl->HasFlag(wxTHUMB_NAME_LABEL)) {
            // The name band lies in the bottom gap, inset by the margin on every side.
            wxRect clip(r.x + m, r.y + r.height - d + m, r.width - 2 * m, d - 2 * m);
            if (!ctrl->HasFlag(wxTHUMB_EXTENSION_LABEL)) {
                // With no extension shown, the band starts half a text line plus a margin higher
                // and grows by the same amount, so its bottom edge stays put.
                clip.y -= text_height / 2 + m;
                clip.height += text_height / 2 + m;
            }
            draw_clipped_centred(dc, name, clip);
        }
        if (ctrl->HasFlag(wxTHUMB_EXTENSION_LABEL) && !extension.empty()) {
            // The upper-cased extension goes at the top-left, inside the top gap.
            dc.SetClippingRegion(wxRect(r.x + m, r.y + m, r.width - 2 * m, d - 2 * m));
            dc.DrawText(extension.Upper(), r.x + m, r.y + m);
            dc.DestroyClippingRegion();
        }
    }

    if (flags & wxTHUMB_ITEM_IS_FOCUS) {
        dc.SetPen(wxPen(ctrl->GetFocusOutlineColour(), 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // The outline sits one pixel outside the image rectangle on every side, so it frames the
        // picture without covering it.
        dc.DrawRectangle(i.x - 1, i.y - 1, i.width + 2, i.height + 2);
    }
    return true;
}

bool wxImageThumbnailItem::Draw(wxDC& dc, wxThumbnailCtrl*, const wxRect& image, int, int)
{
    if (m_bitmap.IsOk()) {
        // Centred by the size it is drawn at (a bitmap of scale 2 covers half its pixels).
        const int x = image.x + int((image.width - m_bitmap.GetScaledWidth()) * 0.5);
        const int y = image.y + int((image.height - m_bitmap.GetScaledHeight()) * 0.5);
        dc.DrawBitmap(m_bitmap, x, y, false);
    }
    return true;
}
