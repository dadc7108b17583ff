#pragma once

// A scrolled grid of equally sized cells, left to right and top to bottom, each with an
// image area and the item's name below it. It keeps a selection (single or multiple), a
// focus item and a hover item, answers the keyboard and the mouse, and reports through
// wxThumbnailEvent notifications. The control owns its items.

#include "app/wxThumbnailCtrl/wx_thumbnail_event.h"
#include "app/wxThumbnailCtrl/wx_thumbnail_item.h"

#include <wx/colour.h>
#include <wx/scrolwin.h>

#include <memory>
#include <vector>

class wxRegion;

// Window style bits of the control.
enum {
    wxTHUMB_MULTIPLE_SELECT = 0x10,  // Ctrl toggles, Shift selects a range
    wxTHUMB_NAME_LABEL = 0x20,       // the file name (no folder, no extension) under the image
    wxTHUMB_EXTENSION_LABEL = 0x80,  // the extension in upper case above the image, one more line
};

// Modifier flags carried by events and taken by the selection operations.
enum {
    wxTHUMB_SHIFT_DOWN = 0x1,
    wxTHUMB_CONTROL_DOWN = 0x2,
    wxTHUMB_ALT_DOWN = 0x4,
};

class wxThumbnailCtrl : public wxScrolledWindow {
public:
    static constexpr int vertical_scroll_unit = 10;

    wxThumbnailCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTHUMB_NAME_LABEL);
    ~wxThumbnailCtrl() override;

    virtual void ShowItemTooltip(int index);
    virtual void PaintItem(int index, wxDC& dc, const wxRect& image, int flags);
    virtual void PaintItemBackground(int index, wxDC& dc, const wxRect& cell, const wxRect& image, int flags);
    virtual int AppendItem(wxThumbnailItem* item);
    virtual int InsertItem(wxThumbnailItem* item, int position);
    virtual void ClearItems();
    virtual void DeleteItem(int index);
    virtual int GetCount() const;
    virtual bool MoveFocusByKey(int key, int flags);
    virtual int Compare(wxThumbnailItem* a, wxThumbnailItem* b);

    wxThumbnailItem* GetItem(int index) const;
    bool GetItemRect(int index, wxRect& rect, bool on_screen = true) const;
    bool GetItemRectImage(int index, wxRect& rect, bool on_screen = true) const;
    bool GetRowCol(int index, const wxSize& client_size, int& row, int& col) const;
    bool ItemAtPoint(const wxPoint& point, int& index) const;

    void Select(int index, bool select = true);
    void SelectWithModifiers(int index, int flags);
    int GetFirstSelection() const { return m_selections.empty() ? -1 : m_selections.front(); }
    bool IsItemSelected(int index) const;
    const std::vector<int>& GetSelections() const { return m_selections; }
    void SetFocusItem(int index);
    int GetFocusItem() const { return m_focus_item; }
    int GetHoverItem() const { return m_hover_item; }
    int GetAnchor() const { return m_anchor; }

    void SetImageSize(const wxSize& size);
    const wxSize& GetImageSize() const { return m_image_size; }
    const wxSize& GetCellSize() const { return m_cell_size; }
    int GetSpacing() const { return m_spacing; }
    int GetMargin() const { return m_margin; }
    int GetTextHeight() const { return m_text_height; }
    int GetColumns() const;

    void FreezeUpdates() { ++m_freeze_count; }
    void ThawUpdates();
    bool IsUpdateFrozen() const { return m_freeze_count > 0; }

    void ScrollToItem(int index);
    void ScrollToItemForKey(int index, int key);

    void UpdateScrollbars();
    void UpdateCellSize();
    void FillBackground(wxDC& dc);
    void RefreshCell(int index);

    // Paints the background and every cell whose on-screen rectangle meets `update` (client
    // coordinates) on dc, which is prepared for the scroll position; the paint handler
    // passes its paint DC, tests a memory DC.
    void PaintContent(wxDC& dc, const wxRegion& update);

    const wxColour& GetFocusedSelectionColour() const { return m_focused_selection_colour; }
    const wxColour& GetUnfocusedSelectionColour() const { return m_unfocused_selection_colour; }
    const wxColour& GetCellColour() const { return m_cell_colour; }
    const wxColour& GetFocusOutlineColour() const { return m_focus_outline_colour; }
    const wxColour& GetLabelColour() const { return m_label_colour; }

    // The display scale of item pictures: set by the owner, read by the items when they
    // load their pictures; the control itself never reads it.
    double GetScaleFactor() const { return m_scale_factor; }
    void SetScaleFactor(double scale) { m_scale_factor = scale; }

protected:
    wxSize DoGetBestSize() const override;

private:
    int ScrollPixelsY() const;
    int PageRows() const;
    int CurrentFocus() const;
    int ModifierFlags(const wxKeyboardState& state) const;
    int PaintFlags(int index) const;
    void RepaintIfThawed(int index);
    void AfterItemsChanged();
    void SendEvent(wxEventType type, int index, int flags = 0);
    void ScrollTop(int new_top);

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnLeftClick(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnUpdateSelectAll(wxUpdateUIEvent& event);

    std::vector<std::unique_ptr<wxThumbnailItem>> m_items;
    std::vector<int> m_selections;
    wxSize m_cell_size;
    wxSize m_image_size{80, 80};
    int m_spacing = 6;
    int m_margin = 3;
    int m_text_height = 0;
    int m_freeze_count = 0;
    int m_anchor = -1;
    int m_last_selection = -1;
    int m_focus_item = -1;
    int m_hover_item = -1;
    wxColour m_focused_selection_colour{140, 140, 140};
    wxColour m_unfocused_selection_colour{175, 175, 175};
    wxColour m_cell_colour;
    wxColour m_focus_outline_colour{100, 80, 80};
    wxColour m_label_colour{140, 140, 140};
    wxPoint m_drag_start{-1, -1};
    double m_scale_factor = 1.0;

    wxDECLARE_CLASS(wxThumbnailCtrl);
    wxDECLARE_EVENT_TABLE();
};
