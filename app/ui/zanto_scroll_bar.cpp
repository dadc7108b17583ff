/*
 * Draws a thin scroll bar with a faint track and a thumb, lets the user drag or page the thumb,
 * and reports the resulting position in the owner's units through a callback. SetThumb turns the
 * owner's range and position into pixel bounds (start, end) and a scale of owner units per pixel.
 * The mouse handlers call move_thumb, which shifts those bounds, clamps them to the bar and
 * multiplies back by scale for the callback. render paints from the bounds and the hover and drag
 * flags, and first recomputes the thumb if the client size changed since SetThumb stored
 * bar_length.
 */
#include "app/ui/zanto_scroll_bar.h"

#include "app/ui/shape_painter.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cmath>

namespace ZantorisWidgets {

namespace {

// The shortest thumb, in pixels.
constexpr int min_thumb = 40;

} // namespace

ZantoScrollBar::ZantoScrollBar(wxWindow* parent, int orientation, wxWindow* target, bool follow_target_paint,
                               wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
    : orientation(orientation)
{
    // The target pointer is not stored anywhere, so in debug builds both parameters must stay at
    // their defaults.
    wxASSERT_MSG(target == nullptr && !follow_target_paint, "a scroll bar does not scroll a target window");
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style, name);
    Bind(wxEVT_PAINT, &ZantoScrollBar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ZantoScrollBar::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ZantoScrollBar::OnLeftUp, this);
    Bind(wxEVT_MOTION, &ZantoScrollBar::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ZantoScrollBar::OnCaptureLost, this);
    Bind(wxEVT_MOUSEWHEEL, &ZantoScrollBar::OnWheel, this);
    Bind(wxEVT_ENTER_WINDOW, &ZantoScrollBar::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &ZantoScrollBar::OnLeave, this);
}

ZantoScrollBar::~ZantoScrollBar()
{
    if (HasCapture())
        ReleaseMouse();
}

void ZantoScrollBar::SetCallback(std::function<void(int)> cb) { callback = std::move(cb); }

void ZantoScrollBar::SetColours(const wxColour& thumb, const wxColour& track)
{
    thumb_colour = thumb;
    track_colour = track;
}

int ZantoScrollBar::extent() const
{
    const wxSize size = GetClientSize();
    return orientation == 0 ? size.GetWidth() : size.GetHeight();
}

void ZantoScrollBar::SetThumb(int position, int new_range)
{
    const int T = extent();
    // bar_length records the extent this computation used, so render can tell that the bar was
    // resized.
    bar_length = T;
    range = new_range;
    // With start equal to end, render sees no thumb; scale keeps its previous value.
    if (range <= 0) {
        start = end = 0;
    } else if (T <= min_thumb) {
        // No room for thumb travel: the thumb fills the bar and stays put, reporting 0.
        scale = 0.0;
        start = 0;
        end = std::max(T - 1, 0);
    } else {
        // The thumb is the bar minus the range, but never shorter than min_thumb, and scale
        // spreads the range over the pixels left for travel. For T=200 and range 1000: len=40,
        // scale=1000/160=6.25, and position 500 gives start 80, end 119. For T=200 and range 100:
        // len=100, scale=1.0.
        const int len = std::max(T - range, min_thumb);
        scale = double(range) / double(T - len);
        start = int(std::trunc(position / scale));
        // end is one less than start+len and never past the last pixel, so end-start is the drawn
        // thumb length.
        end = std::min(start + len, T) - 1;
    }
    Refresh();
}

wxRect ZantoScrollBar::thumb_rect() const
{
    const wxSize size = GetClientSize();
    if (orientation == 0)
        return {start, 0, end - start, size.GetHeight() - 1};
    return {0, start, size.GetWidth() - 1, end - start};
}

// base is the start the move is measured from: the drag's starting thumb for drags, the current
// start for paging. The low clamp runs before the high one, and the thumb length end-start never
// changes.
void ZantoScrollBar::move_thumb(int delta, int base)
{
    const int limit = extent() - 1;
    const int len = end - start;
    int s = base + delta;
    if (s < 0)
        s = 0;
    if (s + len > limit)
        s = limit - len;
    start = s;
    end = s + len;
    // The reported value is start times scale, truncated: with scale 6.25, start 80 reports 500.
    // Without a callback only the thumb moves.
    if (callback)
        callback(int(std::trunc(start * scale)));
    // Update paints at once instead of waiting for idle time, so the thumb follows the pointer
    // during a drag.
    Refresh();
    Update();
}

void ZantoScrollBar::render(wxDC& dc)
{
    // On a resize, the current start is converted back to owner units with the old scale, and the
    // thumb is recomputed at the new size with the same range.
    if (extent() != bar_length)
        SetThumb(int(std::trunc(start * scale)), range);

    const wxSize size = GetClientSize();
    const double W = size.GetWidth(), H = size.GetHeight();
    const bool has_thumb = start != end;
    // The colours are fully opaque while the thumb is hovered or dragged, and otherwise have alpha
    // 100 of 255.
    const unsigned char a = (hover && has_thumb) || dragging ? 255 : 100;
    const wxColour background = GetBackgroundColour();
    auto with_alpha = [&](const wxColour& c) {
        if (old_system) {
            return wxColour(wxColour::AlphaBlend(c.Red(), background.Red(), a / 255.0),
                            wxColour::AlphaBlend(c.Green(), background.Green(), a / 255.0),
                            wxColour::AlphaBlend(c.Blue(), background.Blue(), a / 255.0));
        }
        return wxColour(c.Red(), c.Green(), c.Blue(), a);
    };

    shape_painter paint(dc, !old_system);
    paint.rectangle(background, 0, 0, W, H);
    if (orientation == 0)
        paint.rectangle(with_alpha(track_colour), 0, (H - 1) * 0.5 - 1, W, 2);
    else
        paint.rectangle(with_alpha(track_colour), (W - 1) * 0.5 - 1, 0, 2, H);
    if (has_thumb) {
        const wxRect r = thumb_rect();
        // A horizontal thumb is drawn one pixel shorter. Its corner radius is a quarter of its
        // smaller side.
        const double w = orientation == 0 ? r.width - 1 : r.width;
        const double radius = std::min(r.width, r.height) * 0.25;
        paint.rounded_rectangle(with_alpha(thumb_colour), r.x, r.y, w, r.height, radius);
    }
}

void ZantoScrollBar::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    render(dc);
}

void ZantoScrollBar::OnLeftDown(wxMouseEvent& event)
{
    const int c = along(event.GetPosition());
    // Only a press from start to end-1 starts a drag. For any other press, the release pages the
    // thumb.
    if (c >= start && c <= end - 1) {
        dragging = true;
        drag_start_mouse = c;
        drag_start_thumb = start;
        if (!HasCapture())
            CaptureMouse();
    }
    event.Skip();
}

void ZantoScrollBar::OnMotion(wxMouseEvent& event)
{
    if (dragging)
        move_thumb(along(event.GetPosition()) - drag_start_mouse, drag_start_thumb);
    event.Skip();
}

void ZantoScrollBar::OnLeftUp(wxMouseEvent& event)
{
    if (dragging) {
        if (HasCapture())
            ReleaseMouse();
        dragging = false;
        Refresh();
    } else {
        const int len = end - start;
        // A release off the thumb pages by one thumb length toward the pointer. With start 80 and
        // end 119, a release at 150 moves start to 119.
        move_thumb(along(event.GetPosition()) > start ? len : -len, start);
    }
    event.Skip();
}

void ZantoScrollBar::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The drag ends without a callback, and the thumb stays where the last motion put it.
    dragging = false;
    Refresh();
}

void ZantoScrollBar::OnEnter(wxMouseEvent& event)
{
    hover = true;
    Refresh();
    event.Skip();
}

void ZantoScrollBar::OnLeave(wxMouseEvent& event)
{
    hover = false;
    Refresh();
    event.Skip();
}

// The wheel does nothing here; Skip leaves it to other handlers.
void ZantoScrollBar::OnWheel(wxMouseEvent& event) { event.Skip(); }

} // namespace ZantorisWidgets
