/*
 * Lays out owned thumbnail items in a grid of equal cells inside a scrolled window and keeps the
 * item indices for selection, anchor, focus and hover consistent across inserts and deletes.
 * Keyboard and mouse input become selection changes and wxThumbnailEvent notifications. Geometry
 * flows from UpdateCellSize, which depends on the font and the image size, into GetRowCol,
 * GetItemRect and ItemAtPoint, which scrolling, painting and hit testing all share. FreezeUpdates
 * and ThawUpdates work as a counter: while it is above zero, repaints and scrollbar updates are
 * skipped, and the last thaw redoes both.
 */
#include "app/wxThumbnailCtrl/wx_thumbnail_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/region.h>
#include <wx/settings.h>

#include <algorithm>

wxIMPLEMENT_CLASS(wxThumbnailCtrl, wxScrolledWindow);

wxBEGIN_EVENT_TABLE(wxThumbnailCtrl, wxScrolledWindow)
    EVT_PAINT(wxThumbnailCtrl::OnPaint)
    EVT_ERASE_BACKGROUND(wxThumbnailCtrl::OnEraseBackground)
    EVT_MOUSE_EVENTS(wxThumbnailCtrl::OnMouse)
    EVT_MOTION(wxThumbnailCtrl::OnMouseMotion)
    EVT_LEAVE_WINDOW(wxThumbnailCtrl::OnMouseLeave)
    EVT_CHAR(wxThumbnailCtrl::OnChar)
    EVT_SIZE(wxThumbnailCtrl::OnSize)
    EVT_SET_FOCUS(wxThumbnailCtrl::OnSetFocus)
    EVT_KILL_FOCUS(wxThumbnailCtrl::OnKillFocus)
    EVT_MENU(wxID_SELECTALL, wxThumbnailCtrl::OnSelectAll)
    EVT_UPDATE_UI(wxID_SELECTALL, wxThumbnailCtrl::OnUpdateSelectAll)
wxEND_EVENT_TABLE()

wxThumbnailCtrl::wxThumbnailCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // A style without either scroll bit gets both.
    if ((style & (wxHSCROLL | wxVSCROLL)) == 0)
        style |= wxHSCROLL | wxVSCROLL;
    m_cell_colour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // The control paints every pixel itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Full repaint on resize matters because a width change can change the column count and move
    // every cell. If Create fails, the control is left uncreated.
    if (!Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, "panel"))
        return;
    // UpdateCellSize measures text with this font, so a font has to be set first.
    if (!GetFont().IsOk())
        SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Needs the created window, because it opens a client DC on it.
    UpdateCellSize();
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetInitialSize(size);
    SetDoubleBuffered(true);
}

wxThumbnailCtrl::~wxThumbnailCtrl() = default;

wxSize wxThumbnailCtrl::DoGetBestSize() const
{
    // A plain window's best size: the scrolled window's would grow to hold every row.
    return wxWindow::DoGetBestSize();
}

// --- items -----------------------------------------------------------------------------

void wxThumbnailCtrl::AfterItemsChanged()
{
    // While frozen nothing is recomputed; the final ThawUpdates does both steps.
    if (IsUpdateFrozen())
        return;
    UpdateScrollbars();
    Refresh();
}

int wxThumbnailCtrl::AppendItem(wxThumbnailItem* item)
{
    const int index = GetCount();
    m_items.emplace_back(item);
    // A new item resets the anchor, the last selection and the focus, so the next Shift range or
    // arrow key starts afresh. The selections themselves stay.
    m_anchor = m_last_selection = m_focus_item = -1;
    item->Prepare(this, false);
    AfterItemsChanged();
    return index;
}

int wxThumbnailCtrl::InsertItem(wxThumbnailItem* item, int position)
{
    // Out-of-range positions are pulled in, so -5 inserts at the front and anything past the end
    // appends.
    position = std::clamp(position, 0, GetCount());
    m_items.emplace(m_items.begin() + position, item);
    m_anchor = m_last_selection = m_focus_item = -1;
    // Selected indices at or after the insertion point move up one, so inserting at 2 turns {1, 3}
    // into {1, 4}.
    for (int& selected : m_selections)
        if (selected >= position)
            ++selected;
    item->Prepare(this, false);
    AfterItemsChanged();
    return position;
}

void wxThumbnailCtrl::ClearItems()
{
    m_anchor = m_last_selection = m_focus_item = m_hover_item = -1;
    m_items.clear();
    m_selections.clear();
    AfterItemsChanged();
}

void wxThumbnailCtrl::DeleteItem(int index)
{
    wxCHECK_RET(index >= 0 && index < GetCount(), "n < GetCount()");
    // Tracked indices that name the deleted item become -1. Later anchor, last selection and focus
    // indices are not shifted.
    for (int* tracked : {&m_anchor, &m_last_selection, &m_focus_item, &m_hover_item})
        if (*tracked == index)
            *tracked = -1;
    // The events go out before the erase, so handlers can still reach the item through
    // GetItem(index).
    if (IsItemSelected(index)) {
        m_selections.erase(std::find(m_selections.begin(), m_selections.end(), index));
        SendEvent(wxEVT_THUMBNAIL_ITEM_DESELECTED, index);
        SendEvent(wxEVT_THUMBNAIL_SELECTION_CHANGED, -1);
    }
    m_items.erase(m_items.begin() + index);
    // Deleting index 2 turns {1, 4} into {1, 3}.
    for (int& selected : m_selections)
        if (selected > index)
            --selected;
    // The hover item is transient: a later one would now name another item.
    if (m_hover_item > index)
        m_hover_item = -1;
    AfterItemsChanged();
}

int wxThumbnailCtrl::GetCount() const { return int(m_items.size()); }

wxThumbnailItem* wxThumbnailCtrl::GetItem(int index) const
{
    // A negative index, such as the -1 used for "none", returns null without asserting.
    if (index < 0)
        return nullptr;
    wxCHECK_MSG(index < GetCount(), nullptr, "n < GetCount()");
    return m_items[std::size_t(index)].get();
}

int wxThumbnailCtrl::Compare(wxThumbnailItem*, wxThumbnailItem*)
{
    wxFAIL_MSG("Override wxThumbnailCtrl::Compare function and provide your implementaion.");
    return 0;
}

// --- layout ----------------------------------------------------------------------------

void wxThumbnailCtrl::UpdateCellSize()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // The height of one line of text, measured on "X".
    m_text_height = dc.GetTextExtent("X").GetHeight();
    // With an 80 by 80 image, a margin of 3 and text 14 high, the width is 86. The height is 80 +
    // 14 + 9 = 103 with one label line, or 80 + 2 * (14 + 6) = 120 with the extension line added.
    m_cell_size.x = m_image_size.x + 2 * m_margin;
    if (HasFlag(wxTHUMB_EXTENSION_LABEL))
        m_cell_size.y = m_image_size.y + 2 * (m_text_height + 2 * m_margin);
    else
        m_cell_size.y = m_image_size.y + m_text_height + 3 * m_margin;
}

void wxThumbnailCtrl::SetImageSize(const wxSize& size)
{
    m_image_size = size;
    UpdateCellSize();
    // With no items there is nothing to relayout.
    if (GetCount() > 0)
        AfterItemsChanged();
}

int wxThumbnailCtrl::GetColumns() const
{
    // Never below one column, even when the client is narrower than one cell. Width 300 with an 86
    // cell and spacing 6 gives 300 / 92 = 3.
    return std::max(1, GetClientSize().x / (m_cell_size.x + m_spacing));
}

int wxThumbnailCtrl::ScrollPixelsY() const
{
    int unit_x = 0, unit_y = 0;
    GetScrollPixelsPerUnit(&unit_x, &unit_y);
    // The view start is in scroll units; at 10 pixels per unit, a start of 5 is 50 pixels.
    return GetViewStart().y * unit_y;
}

bool wxThumbnailCtrl::GetRowCol(int index, const wxSize& client_size, int& row, int& col) const
{
    wxCHECK_MSG(index >= 0 && index < GetCount(), false, "item < GetCount()");
    // Same formula as GetColumns, but on the given size rather than the current one.
    const int columns = std::max(1, client_size.x / (m_cell_size.x + m_spacing));
    row = index / columns;
    col = index % columns;
    return true;
}

bool wxThumbnailCtrl::GetItemRect(int index, wxRect& rect, bool on_screen) const
{
    wxCHECK_MSG(index >= 0 && index < GetCount(), false, "n < GetCount()");
    int row = 0, col = 0;
    GetRowCol(index, GetClientSize(), row, col);
    // A spacing gap precedes the first row and column. Item 4 with three columns sits at row 1,
    // column 1: x = 6 + 92 = 98 and y = 6 + 109 = 115.
    rect = wxRect(m_spacing + col * (m_cell_size.x + m_spacing), m_spacing + row * (m_cell_size.y + m_spacing),
                  m_cell_size.x, m_cell_size.y);
    // Only vertical scrolling exists, since the scrollbars are set up with no horizontal units.
    if (on_screen)
        rect.y -= ScrollPixelsY();
    return true;
}

bool wxThumbnailCtrl::GetItemRectImage(int index, wxRect& rect, bool on_screen) const
{
    wxRect cell;
    if (!GetItemRect(index, cell, on_screen))
        return false;
    // With a 103-high cell and an 80-high image, the centring offset is 11. Without the extension
    // line it is lifted by half a text line (7), ending 4 pixels from the cell top and leaving
    // room for the name below.
    rect = wxRect(cell.x + (cell.width - m_image_size.x) / 2, cell.y + (cell.height - m_image_size.y) / 2,
                  m_image_size.x, m_image_size.y);
    if (!HasFlag(wxTHUMB_EXTENSION_LABEL))
        rect.y -= m_text_height / 2;
    return true;
}

bool wxThumbnailCtrl::ItemAtPoint(const wxPoint& point, int& index) const
{
    // Converts y into unscrolled coordinates; x needs no conversion.
    const int y = ScrollPixelsY() + point.y;
    // Left of or above the cells: truncating division would give a candidate of the
    // first row or column (or a negative one).
    if (point.x < 0 || y < 0)
        return false;
    // A point right of the last column gives a column past the count, so the candidate names an
    // item in the next row. The rectangle test below rejects it, and also rejects points in the
    // spacing gaps.
    const int row = y / (m_cell_size.y + m_spacing);
    const int col = point.x / (m_cell_size.x + m_spacing);
    const int candidate = row * GetColumns() + col;
    if (candidate >= GetCount())
        return false;
    wxRect cell;
    GetItemRect(candidate, cell, true);
    if (!cell.Contains(point))
        return false;
    index = candidate;
    return true;
}

// --- scrolling -------------------------------------------------------------------------

void wxThumbnailCtrl::UpdateScrollbars()
{
    if (IsUpdateFrozen())
        return;
    if (GetCount() == 0) {
        // With no items, the scrollbars are removed.
        SetScrollbars(0, 0, 0, 0, 0, 0);
        return;
    }
    int row = 0, col = 0;
    GetRowCol(GetCount() - 1, GetClientSize(), row, col);
    // Ten items in three columns put the last one in row 3, so four rows give 6 + 4 * 109 = 442
    // pixels.
    const int virtual_height = m_spacing + (row + 1) * (m_cell_size.y + m_spacing);
    const int client_height = GetClientSize().y;
    int position = GetViewStart().y;
    // Keeps the view from ending past the content after a resize or deletion. A 300-pixel client
    // allows at most (442 - 300) / 10 = 14 units.
    position = std::min(position, (virtual_height - client_height) / vertical_scroll_unit);
    // Content that fits entirely returns to the top.
    if (virtual_height <= client_height)
        position = 0;
    position = std::max(position, 0);
    SetScrollbars(0, vertical_scroll_unit, 0, virtual_height / vertical_scroll_unit, 0, position);
}

void wxThumbnailCtrl::ScrollTop(int new_top)
{
    int unit_x = 0, unit_y = 0;
    GetScrollPixelsPerUnit(&unit_x, &unit_y);
    // With no scroll unit set, for example when there are no items, there is nothing to scroll.
    if (unit_y == 0)
        return;
    // Pixels become whole units, rounding toward the top, so 57 becomes unit 5.
    Scroll(0, std::max(0, new_top / unit_y));
}

void wxThumbnailCtrl::ScrollToItem(int index)
{
    wxRect r;
    if (GetCount() == 0 || !GetItemRect(index, r, false))
        return;
    const int s = ScrollPixelsY();
    const int h = GetClientSize().y;
    // A cell cut off below is brought in with its bottom and one spacing at the view's bottom. A
    // cell cut off above is brought in with its top at the view's top.
    if (s + h < r.y + r.height)
        ScrollTop(r.y + m_spacing + m_cell_size.y - h);
    else if (r.y < s)
        ScrollTop(r.y);
}

void wxThumbnailCtrl::ScrollToItemForKey(int index, int key)
{
    wxRect r;
    if (GetCount() == 0 || !GetItemRect(index, r, false))
        return;
    const int s = ScrollPixelsY();
    const int h = GetClientSize().y;
    // Both tests can hold when a cell is taller than the view. Forward keys then favour showing
    // the cell's bottom, and backward keys its top.
    const bool below = s + h < r.y + r.height;
    const bool above = r.y < s;
    switch (key) {
    case WXK_END:
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_PAGEDOWN:
        if (below)
            ScrollTop(r.y + m_spacing + m_cell_size.y - h);
        else if (above)
            ScrollTop(r.y);
        break;
    case WXK_HOME:
    case WXK_LEFT:
    case WXK_UP:
    case WXK_PAGEUP:
        if (above)
            ScrollTop(r.y);
        else if (below)
            ScrollTop(r.y + m_spacing + m_cell_size.y - h);
        break;
    default:
        break;
    }
}

// --- selection -------------------------------------------------------------------------

bool wxThumbnailCtrl::IsItemSelected(int index) const
{
    // Linear search; m_selections keeps insertion order, not index order.
    return std::find(m_selections.begin(), m_selections.end(), index) != m_selections.end();
}

void wxThumbnailCtrl::RepaintIfThawed(int index)
{
    // Stale or -1 indices are ignored, so callers can pass m_hover_item or an old focus without
    // checks.
    if (!IsUpdateFrozen() && index >= 0 && index < GetCount())
        RefreshCell(index);
}

// Changes one item's state and sends no events. The anchor, last selection and focus move to the
// index even when deselecting, and the old focus cell is repainted to drop its outline.
void wxThumbnailCtrl::Select(int index, bool select)
{
    wxCHECK_RET(index >= 0 && index < GetCount(), "n < GetCount()");
    const auto found = std::find(m_selections.begin(), m_selections.end(), index);
    if (select && found == m_selections.end())
        m_selections.push_back(index);
    else if (!select && found != m_selections.end())
        m_selections.erase(found);
    const int previous_focus = m_focus_item;
    m_anchor = m_last_selection = m_focus_item = index;
    RepaintIfThawed(index);
    if (previous_focus != -1 && previous_focus != index)
        RepaintIfThawed(previous_focus);
}

void wxThumbnailCtrl::SelectWithModifiers(int index, int flags)
{
    const bool multiple = HasFlag(wxTHUMB_MULTIPLE_SELECT);
    std::vector<int> changed;
    // Adds i to the report list only once.
    auto note = [&changed](int i) {
        if (std::find(changed.begin(), changed.end(), i) == changed.end())
            changed.push_back(i);
    };
    // Ctrl toggles the one item and leaves the rest as they are.
    if (multiple && (flags & wxTHUMB_CONTROL_DOWN)) {
        Select(index, !IsItemSelected(index));
        changed.push_back(index);
    } else if (multiple && (flags & wxTHUMB_SHIFT_DOWN)) {
        // Shift rebuilds the selection as the range from the anchor up to, but not including, the
        // target; Select then adds the target. Anchor 2 and target 5 give 2, 3, 4, then 5.
        const std::vector<int> old = m_selections;
        m_selections.clear();
        const int anchor = m_anchor;
        const bool ranged = anchor != -1 && anchor < GetCount() && anchor != index;
        if (ranged) {
            const int step = index < anchor ? -1 : 1;
            for (int i = anchor; i != index; i += step) {
                m_selections.push_back(i);
                changed.push_back(i);
                RepaintIfThawed(i);
            }
        }
        // Items dropped from the old selection are repainted.
        for (int i : old)
            if (!IsItemSelected(i))
                RepaintIfThawed(i);
        Select(index, true);
        note(index);
        // Select moved the anchor to the target; restoring it lets further Shift presses extend
        // from the same start.
        if (ranged)
            m_anchor = anchor;
    } else {
        // A plain selection repaints and reports every old selection, then leaves the target as
        // the only one.
        for (int i : m_selections) {
            RepaintIfThawed(i);
            note(i);
        }
        m_selections.clear();
        Select(index, true);
        note(index);
    }
    // Each reported item's event kind is read from its final state, so an item both cleared and
    // re-selected reports selected.
    for (int i : changed)
        SendEvent(IsItemSelected(i) ? wxEVT_THUMBNAIL_ITEM_SELECTED : wxEVT_THUMBNAIL_ITEM_DESELECTED, i);
    if (!changed.empty())
        SendEvent(wxEVT_THUMBNAIL_SELECTION_CHANGED, -1);
}

void wxThumbnailCtrl::SetFocusItem(int index)
{
    // Only the upper bound is checked, so -1 clears the focus.
    wxCHECK_RET(index < GetCount(), "item < GetCount()");
    const int previous = m_focus_item;
    m_focus_item = index;
    RepaintIfThawed(previous);
    RepaintIfThawed(index);
}

void wxThumbnailCtrl::SendEvent(wxEventType type, int index, int flags)
{
    wxThumbnailEvent event(type, GetId());
    event.SetEventObject(this);
    event.SetIndex(index);
    event.SetFlags(flags);
    // ProcessEvent runs the handlers before returning.
    GetEventHandler()->ProcessEvent(event);
}

// --- keyboard --------------------------------------------------------------------------

int wxThumbnailCtrl::PageRows() const { return std::max(1, GetClientSize().y / (m_cell_size.y + m_spacing)); }

// Falls back to the last selection when no focus item is set.
int wxThumbnailCtrl::CurrentFocus() const { return m_focus_item != -1 ? m_focus_item : m_last_selection; }

bool wxThumbnailCtrl::MoveFocusByKey(int key, int flags)
{
    const int count = GetCount();
    if (count == 0)
        return false;
    const int columns = GetColumns();
    const int current = CurrentFocus();
    // Without a valid focus, every navigation key, Up and Home included, selects item 0.
    if (current < 0 || current >= count) {
        SelectWithModifiers(0, flags);
        ScrollToItemForKey(0, key);
        return true;
    }
    int target = -1;
    switch (key) {
    case WXK_RIGHT:
        // Right stops at the last item and Left yields -1 at item 0; otherwise both move through
        // the linear order and wrap across row ends. Down with no full step left does nothing:
        // with ten items in three columns, 8 + 3 = 11 is past the end.
        target = current + 1 < count ? current + 1 : -1;
        break;
    case WXK_LEFT:
        target = current - 1;
        break;
    case WXK_UP:
        target = current - columns;
        break;
    case WXK_DOWN:
        target = current + columns < count ? current + columns : -1;
        break;
    case WXK_PAGEUP:
        // Page keys clamp to the ends. Two page rows in three columns take PageUp from 7 to 1.
        target = std::max(0, current - PageRows() * columns);
        break;
    case WXK_PAGEDOWN:
        target = std::min(count - 1, current + PageRows() * columns);
        break;
    case WXK_HOME:
        target = 0;
        break;
    case WXK_END:
        target = count - 1;
        break;
    default:
        break;
    }
    if (target >= 0) {
        SelectWithModifiers(target, flags);
        ScrollToItemForKey(target, key);
    }
    // True whenever there are items, even if the key moved nothing.
    return true;
}

int wxThumbnailCtrl::ModifierFlags(const wxKeyboardState& state) const
{
    return (state.ShiftDown() ? wxTHUMB_SHIFT_DOWN : 0) | (state.ControlDown() ? wxTHUMB_CONTROL_DOWN : 0) |
           (state.AltDown() ? wxTHUMB_ALT_DOWN : 0);
}

void wxThumbnailCtrl::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    switch (key) {
    case WXK_END:
    case WXK_HOME:
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
        MoveFocusByKey(key, ModifierFlags(event));
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        SendEvent(wxEVT_THUMBNAIL_RETURN, -1, ModifierFlags(event));
        break;
    default:
        // Other keys go on to the parent and to accelerators.
        event.Skip();
    }
}

// --- painting --------------------------------------------------------------------------

void wxThumbnailCtrl::RefreshCell(int index)
{
    wxRect cell;
    // Invalidates the cell's on-screen rectangle, erasing it first.
    if (GetItemRect(index, cell, true))
        RefreshRect(cell, true);
}

void wxThumbnailCtrl::ShowItemTooltip(int index)
{
    if (index == -1)
        return;
    const wxString& label = GetItem(index)->GetLabel();
    // The tooltip is reset only when the label differs, not on every motion event.
    if (GetToolTipText() != label)
        SetToolTip(label);
}

void wxThumbnailCtrl::PaintItem(int index, wxDC& dc, const wxRect& image, int flags)
{
    // Indices out of range paint nothing.
    if (wxThumbnailItem* item = index >= 0 && index < GetCount() ? GetItem(index) : nullptr)
        item->Draw(dc, this, image, flags, index);
}

void wxThumbnailCtrl::PaintItemBackground(int index, wxDC& dc, const wxRect& cell, const wxRect& image, int flags)
{
    if (wxThumbnailItem* item = index >= 0 && index < GetCount() ? GetItem(index) : nullptr)
        item->PaintFrame(dc, this, cell, image, flags, index);
}

void wxThumbnailCtrl::FillBackground(wxDC& dc)
{
    const wxColour colour =
        GetBackgroundColour().IsOk() ? GetBackgroundColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The fill starts 2 pixels outside the client area and covers it plus 4. The position is
    // converted to unscrolled coordinates because the DC is already prepared.
    const wxPoint origin = CalcUnscrolledPosition(wxPoint(-2, -2));
    const wxSize size = GetClientSize() + wxSize(4, 4);
    dc.DrawRectangle(origin, size);
}

int wxThumbnailCtrl::PaintFlags(int index) const
{
    // The window's own focus affects every cell; the item focus outline shows only while the
    // window is focused.
    const bool focused = FindFocus() == this;
    int flags = 0;
    if (IsItemSelected(index))
        flags |= wxTHUMB_ITEM_SELECTED;
    if (focused)
        flags |= wxTHUMB_ITEM_CTRL_FOCUSED;
    if (focused && index == m_focus_item)
        flags |= wxTHUMB_ITEM_IS_FOCUS;
    if (index == m_hover_item)
        flags |= wxTHUMB_ITEM_HOVER;
    return flags;
}

void wxThumbnailCtrl::PaintContent(wxDC& dc, const wxRegion& update)
{
    // Frozen updates paint nothing, not even the background.
    if (IsUpdateFrozen())
        return;
    FillBackground(dc);
    for (int i = 0; i < GetCount(); ++i) {
        wxRect on_screen;
        GetItemRect(i, on_screen, true);
        // The update region is in client coordinates, so it is tested against the scrolled
        // rectangle. Drawing then uses unscrolled rectangles on the prepared DC.
        if (update.Contains(on_screen) == wxOutRegion)
            continue;
        wxRect cell, image;
        GetItemRect(i, cell, false);
        GetItemRectImage(i, image, false);
        const int flags = PaintFlags(i);
        PaintItemBackground(i, dc, cell, image, flags);
        PaintItem(i, dc, image, flags);
    }
}

void wxThumbnailCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Shifts the DC origin by the scroll position, so unscrolled item rectangles land in the right
    // place.
    DoPrepareDC(dc);
    PaintContent(dc, GetUpdateRegion());
}

// Left empty: PaintContent fills the background itself, matching the paint background style set in
// the constructor.
void wxThumbnailCtrl::OnEraseBackground(wxEraseEvent&) {}

void wxThumbnailCtrl::ThawUpdates()
{
    // An extra thaw is ignored, so the counter never goes negative.
    if (m_freeze_count == 0)
        return;
    if (--m_freeze_count == 0) {
        UpdateScrollbars();
        Refresh();
    }
}

// --- mouse -----------------------------------------------------------------------------

void wxThumbnailCtrl::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        OnLeftClick(event);
    } else if (type == wxEVT_LEFT_UP) {
        OnLeftUp(event);
    } else if (type == wxEVT_LEFT_DCLICK) {
        OnLeftDClick(event);
    } else if (type == wxEVT_RIGHT_DOWN) {
        OnRightDown(event);
    } else if (type == wxEVT_RIGHT_UP) {
        OnRightUp(event);
    }
    // Each motion with the left button down and a nonempty selection sends BEGIN_DRAG, always with
    // the position of the first such motion. Any other event resets that position.
    if (type == wxEVT_MOTION && event.LeftIsDown() && !m_selections.empty()) {
        if (m_drag_start == wxPoint(-1, -1))
            m_drag_start = event.GetPosition();
        wxThumbnailEvent drag(wxEVT_THUMBNAIL_BEGIN_DRAG, GetId());
        drag.SetEventObject(this);
        drag.SetPosition(m_drag_start);
        if (HasFlag(wxTHUMB_MULTIPLE_SELECT))
            drag.SetItemIndices(m_selections);
        else
            drag.SetIndex(GetFirstSelection());
        GetEventHandler()->ProcessEvent(drag);
    } else {
        m_drag_start = wxPoint(-1, -1);
    }
    // The scrolled window still scrolls on the wheel, and the owner's handlers run.
    event.Skip();
}

void wxThumbnailCtrl::OnLeftClick(wxMouseEvent& event)
{
    // Focus is taken even when the press misses every item.
    SetFocus();
    int n = -1;
    if (!ItemAtPoint(event.GetPosition(), n))
        return;
    const int flags = ModifierFlags(event);
    // The item is scrolled into view before the selection changes.
    ScrollToItem(n);
    // A press on a selected item keeps a multiple selection, so that it can be dragged.
    const bool keep = IsItemSelected(n) && (!HasFlag(wxTHUMB_MULTIPLE_SELECT) || flags == 0);
    if (!keep)
        SelectWithModifiers(n, flags);
    SendEvent(wxEVT_THUMBNAIL_LEFT_CLICK, n, flags);
}

void wxThumbnailCtrl::OnLeftUp(wxMouseEvent& event)
{
    SetFocus();
    int n = -1;
    if (!ItemAtPoint(event.GetPosition(), n))
        return;
    ScrollToItem(n);
    // Completes a plain press on one of several selected items by leaving only that item selected.
    if (HasFlag(wxTHUMB_MULTIPLE_SELECT) && m_selections.size() > 1 && IsItemSelected(n) && ModifierFlags(event) == 0)
        SelectWithModifiers(n, 0);
}

void wxThumbnailCtrl::OnLeftDClick(wxMouseEvent& event)
{
    int n = -1;
    if (ItemAtPoint(event.GetPosition(), n))
        SendEvent(wxEVT_THUMBNAIL_LEFT_DCLICK, n, ModifierFlags(event));
}

void wxThumbnailCtrl::OnRightDown(wxMouseEvent& event)
{
    SetFocus();
    int n = -1;
    if (!ItemAtPoint(event.GetPosition(), n))
        return;
    // A right press moves the focus to the item under the pointer.
    if (m_focus_item != n)
        SetFocusItem(n);
    // An unselected item replaces the whole selection. Clearing every item while frozen gives one
    // repaint at the thaw instead of one per item.
    if (!IsItemSelected(n)) {
        FreezeUpdates();
        for (int i = 0; i < GetCount(); ++i)
            Select(i, false);
        ThawUpdates();
        Select(n, true);
        SendEvent(wxEVT_THUMBNAIL_ITEM_SELECTED, n, ModifierFlags(event));
        SendEvent(wxEVT_THUMBNAIL_SELECTION_CHANGED, -1);
    }
}

void wxThumbnailCtrl::OnRightUp(wxMouseEvent& event)
{
    SetFocus();
    const int flags = ModifierFlags(event);
    int n = -1;
    // Outside the cells, the owner gets a background right-click carrying the pointer position and
    // the modifiers.
    if (!ItemAtPoint(event.GetPosition(), n)) {
        wxThumbnailEvent background(wxEVT_THUMBNAIL_BACKGROUND_RIGHT_CLICK, GetId());
        background.SetEventObject(this);
        background.SetFlags(flags);
        background.SetPosition(event.GetPosition());
        GetEventHandler()->ProcessEvent(background);
        return;
    }
    if (m_focus_item != n)
        SetFocusItem(n);
    // After OnRightDown the item is normally selected, so a right click on a cell usually reaches
    // the owner here.
    if (IsItemSelected(n)) {
        wxThumbnailEvent click(wxEVT_THUMBNAIL_RIGHT_CLICK, GetId());
        click.SetEventObject(this);
        click.SetIndex(n);
        click.SetFlags(flags);
        click.SetPosition(event.GetPosition());
        GetEventHandler()->ProcessEvent(click);
    }
}

void wxThumbnailCtrl::OnMouseMotion(wxMouseEvent& event)
{
    int n = -1;
    if (ItemAtPoint(event.GetPosition(), n)) {
        // Only the old and the new hover cells are repainted, and only when the hover moves.
        if (n != m_hover_item) {
            RepaintIfThawed(m_hover_item);
            m_hover_item = n;
            RepaintIfThawed(n);
        }
        ShowItemTooltip(n);
    } else {
        RepaintIfThawed(m_hover_item);
        m_hover_item = -1;
        // Leaving the cells clears both the hover and the tooltip.
        UnsetToolTip();
    }
    event.Skip();
}

void wxThumbnailCtrl::OnMouseLeave(wxMouseEvent& event)
{
    RepaintIfThawed(m_hover_item);
    m_hover_item = -1;
    event.Skip();
}

// --- window events ---------------------------------------------------------------------

void wxThumbnailCtrl::OnSize(wxSizeEvent& event)
{
    // A width change can change the column count and so the content height.
    UpdateScrollbars();
    event.Skip();
}

void wxThumbnailCtrl::OnSetFocus(wxFocusEvent& event)
{
    // Gaining focus changes the selection colour and the outline flags of every cell, so all of
    // them are repainted.
    if (GetCount() > 0)
        Refresh();
    event.Skip();
}

void wxThumbnailCtrl::OnKillFocus(wxFocusEvent& event)
{
    if (GetCount() > 0)
        Refresh();
    event.Skip();
}

void wxThumbnailCtrl::OnSelectAll(wxCommandEvent&)
{
    // Frozen, so each Select repaints nothing and ThawUpdates repaints once. Focus ends on the
    // last item.
    FreezeUpdates();
    for (int i = 0; i < GetCount(); ++i)
        Select(i, true);
    m_focus_item = GetCount() - 1;
    ThawUpdates();
}

// Select All is enabled only when there are items.
void wxThumbnailCtrl::OnUpdateSelectAll(wxUpdateUIEvent& event) { event.Enable(GetCount() > 0); }
