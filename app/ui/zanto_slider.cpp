/*
 * Implements the program's own slider panel, with painting on one side and mouse handling that
 * turns presses, drags and releases into queued wxScrollEvents on the other. value_to_pixel and
 * pixel_to_value link values to the thumb's leading edge on the track that remains after the two
 * end zones and the thumb length. For a vertical slider they are mirrored, so max sits at the top.
 * The pressed flag pairs each release with a press seen here. The dragging flag spans the time a
 * mouse capture is held, from a press on the thumb to its release or the capture's loss. A click
 * off the thumb acts at release, using the position of the press: the end zones step the value,
 * and the track jumps to the press point.
 */
#include "app/ui/zanto_slider.h"

#include "app/ui/shape_painter.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ZantorisWidgets {

namespace {

// Each channel is raised by amount and capped at 255, and the alpha is dropped: (100,100,100) with
// 60 gives (160,160,160).
wxColour lightened(const wxColour& c, int amount)
{
    auto up = [amount](int channel) { return std::min(channel + amount, 255); };
    return wxColour(up(c.Red()), up(c.Green()), up(c.Blue()), wxALPHA_OPAQUE);
}

} // namespace

// value is stored without clamping. step starts at a tenth of the span, truncated: 0..100 gives
// 10, 0..5 gives 0. Only wxSL_VERTICAL is read from style, and the validator is unused.
ZantoSlider::ZantoSlider(wxWindow* parent, wxWindowID id, int value, int min, int max,
                         const wxPoint& pos, const wxSize& size, long style,
                         const wxValidator& /*validator*/, const wxString& name)
    : value(value), min(min), max(max), step((max - min) / 10),
      vertical((style & wxSL_VERTICAL) != 0)
{
    // Paint-only background: the paint handler fills everything, so there is no separate
    // erase to flicker between pointer motions.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The window gets its own fixed style, not the caller's.
    Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, name);
    Bind(wxEVT_PAINT, &ZantoSlider::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ZantoSlider::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ZantoSlider::OnLeftUp, this);
    // The second press of a quick double click: its release is a click of its own, on the
    // track position of the first press.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        event.Skip();
        pressed = true;
    });
    Bind(wxEVT_MOTION, &ZantoSlider::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ZantoSlider::OnCaptureLost, this);
    Bind(wxEVT_MOUSEWHEEL, &ZantoSlider::OnWheel, this);
    Bind(wxEVT_ENTER_WINDOW, &ZantoSlider::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &ZantoSlider::OnLeave, this);
}

ZantoSlider::~ZantoSlider()
{
    if (HasCapture())
        ReleaseMouse();
}

void ZantoSlider::SetValue(int v)
{
    // The value is clamped to min..max and repainted; no scroll event is sent.
    value = std::max(min, std::min(v, max));
    Refresh();
}

void ZantoSlider::SetColours(const wxColour& thumb, const wxColour& track)
{
    thumb_colour = thumb;
    track_colour = track;
}

void ZantoSlider::SetText(const wxString& t) { text = t; }

// Width is the length along the track and height the thickness across it, for either orientation.
void ZantoSlider::SetThumbSize(const wxSize& size)
{
    thumb_length = size.GetWidth();
    thumb_thickness = size.GetHeight();
}

void ZantoSlider::SetThumbStyle(int style) { thumb_style = style; }

void ZantoSlider::SetStep(int s)
{
    step = s;
    // A positive step turns on 10-pixel end zones if there are none, so the arrows are drawn and
    // clicks there step the value.
    if (s > 0 && end_zone <= 0)
        end_zone = 10;
}

void ZantoSlider::SetClock(std::function<clock::time_point()> clock_now) { now = std::move(clock_now); }

int ZantoSlider::extent() const
{
    const wxSize size = GetClientSize();
    return vertical ? size.GetHeight() : size.GetWidth();
}

// This is the travel of the thumb's leading edge. A width of 200 with end_zone 10 and thumb length
// 10 gives 170.
int ZantoSlider::track_length() const { return extent() - 2 * end_zone - thumb_length; }

// A track of one pixel or less, or a range whose ends coincide, has no mapping between
// pixels and values: the thumb rests at the track start and drags keep the value.
bool ZantoSlider::mappable() const { return track_length() > 1 && max != min; }

// With min 0, max 100 and track 170 (last 169), v=50 gives trunc(0.5*169)=84, so pixel 94
// horizontally and 10+(169-84)=95 vertically. Values outside min..max are clamped to the track.
int ZantoSlider::value_to_pixel(int v) const
{
    if (!mappable())
        return end_zone;
    const int last = track_length() - 1;
    double q = std::trunc(double(v - min) / double(max - min) * last);
    q = std::max(std::min(q, double(last)), 0.0);
    return vertical ? end_zone + (last - int(q)) : end_zone + int(q);
}

// This is the inverse, truncated toward zero and clamped: pixel 94 gives trunc(84/169*100)=49, so
// a round trip can come back one lower. A vertical result is mirrored around the range.
int ZantoSlider::pixel_to_value(int p) const
{
    if (!mappable())
        return value;
    const double last = track_length() - 1;
    double u = std::trunc((p - end_zone) / last * double(max - min) + min);
    u = std::max(std::min(u, double(max)), double(min));
    return vertical ? max + min - int(u) : int(u);
}

// The thumb's leading edge sits at the value's pixel, and the thumb is centred across the control.
// Length and thickness swap for a vertical slider.
wxRect ZantoSlider::thumb_rect() const
{
    const wxSize size = GetClientSize();
    const int s = value_to_pixel(value);
    if (vertical)
        return {size.GetWidth() / 2 - thumb_thickness / 2, s, thumb_thickness, thumb_length};
    return {s, size.GetHeight() / 2 - thumb_thickness / 2, thumb_length, thumb_thickness};
}

void ZantoSlider::send_scroll_event(wxEventType type)
{
    // Queued, not sent: the owners' handlers run from the event loop after the mouse
    // handler has returned.
    auto* event = new wxScrollEvent(type, GetId(), value, 0);
    event->SetEventObject(this);
    GetEventHandler()->QueueEvent(event);
}

ZantoSlider::zone ZantoSlider::pointer_zone() const
{
    if (!hover)
        return zone::none;
    if (dragging)
        return zone::thumb;
    // render runs outside mouse events, so the live pointer position is read and converted to
    // client coordinates. The thumb test excludes both edges; with extent 200 and end_zone 10,
    // p<10 is the start zone and p>190 the end zone.
    const int p = along(wxGetMousePosition() - GetScreenPosition());
    const int start = value_to_pixel(value);
    if (p > start && p < start + thumb_length)
        return zone::thumb;
    if (p < end_zone)
        return zone::start;
    if (p > extent() - end_zone)
        return zone::end;
    return zone::none;
}

void ZantoSlider::render(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const int W = size.GetWidth(), H = size.GetHeight();
    const int E = extent(), m = end_zone, len = thumb_length;
    // Any alpha in thumb_colour is ignored. The highlight adds 60 to each channel.
    const wxColour normal(thumb_colour.Red(), thumb_colour.Green(), thumb_colour.Blue(), wxALPHA_OPAQUE);
    const wxColour highlight = lightened(thumb_colour, 60);
    const zone pointer = pointer_zone();

    shape_painter paint(dc);
    paint.rectangle(GetBackgroundColour(), 0, 0, W, H);
    // The track runs from the thumb's centre at one end of its travel to its centre at the other:
    // x from 15, width 170 in the example above.
    if (vertical)
        paint.rectangle(track_colour, W / 2, m + len / 2, 1, E - 2 * m - len);
    else
        paint.rectangle(track_colour, m + len / 2, H / 2, E - 2 * m - len, 1);

    // The caption is drawn only for a horizontal slider, centred over the track, with its bottom
    // at mid-height so that it sits above the line.
    if (!vertical && !text.empty()) {
        const wxSize extent_of_text = paint.text_extent(GetFont(), text);
        const int track_x = m + len / 2, track_w = E - 2 * m - len;
        paint.text(GetFont(), GetForegroundColour(), text,
                   track_x + track_w / 2 - extent_of_text.GetWidth() / 2, H / 2 - extent_of_text.GetHeight());
    }

    // The arrows are outward-pointing triangles, m tall and centred vertically. The left tip is at
    // x 0 and the right tip at W-2.
    if (m > 0 && !vertical) {
        const int e = (H - m) / 2;
        paint.polygon(pointer == zone::start ? highlight : normal,
                      {{0, e + m / 2}, {m - 2, e}, {m - 2, e + m}});
        paint.polygon(pointer == zone::end ? highlight : normal,
                      {{W - 2, e + m / 2}, {W + 1 - m, e}, {W + 1 - m, e + m}});
    }

    const wxColour fill = pointer == zone::thumb ? highlight : normal;
    const wxRect r = thumb_rect();
    const int x = r.x, y = r.y, w = r.width, h = r.height;
    // Styles 0 and 1 draw a pentagon: one pointing right when vertical, one pointing up when
    // horizontal, with style 1 lowered by half its height. Style 2 is an ellipse, style 3 a
    // rectangle with corner radius a quarter of its smaller side, and any other style draws no
    // thumb.
    switch (thumb_style) {
    case 0:
    case 1:
        if (vertical) {
            paint.polygon(fill, {{x, y + h - 1}, {x + 2 * (w / 3), y + h - 1}, {x + w - 1, (h + 2 * y) / 2},
                                 {x + 2 * (w / 3), y}, {x, y}});
        } else {
            const int dy = thumb_style == 1 ? h / 2 : 0;
            paint.polygon(fill, {{x, y + h - 1 + dy}, {x + w, y + h - 1 + dy},
                                 {x + w, y + h - 1 - 2 * (h / 3) + dy}, {(w + 2 * x) / 2, y + dy},
                                 {x, y + h - 1 - 2 * (h / 3) + dy}});
        }
        break;
    case 2:
        paint.ellipse(fill, x, y, w, h);
        break;
    case 3:
        paint.rounded_rectangle(fill, x, y, w, h, std::min(w, h) / 4);
        break;
    default:
        break;
    }
}

void ZantoSlider::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    render(dc);
}

void ZantoSlider::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    // Every press is recorded, because a release off the thumb acts on drag_start_mouse, not on
    // its own position.
    pressed = true;
    const int c = along(event.GetPosition());
    drag_start_mouse = c;
    const int start = value_to_pixel(value);
    if (c >= start && c <= start + thumb_length - 1) {
        // The repaint is deferred, so it already sees dragging set below and highlights the thumb.
        Refresh();
        drag_start_pixel = start;
        dragging = true;
        if (!HasCapture())
            CaptureMouse();
    }
}

void ZantoSlider::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const clock::time_point t = now();
    if (!dragging)
        return;
    // The thumb moves by the pointer's offset since the press. From start pixel 94, moving 20
    // pixels gives pixel 114 and value trunc(104/169*100)=61.
    value = pixel_to_value(along(event.GetPosition()) - drag_start_mouse + drag_start_pixel);
    using std::chrono::milliseconds;
    // last_track_time is never reset, so within 100 ms of the previous event, even one from an
    // earlier drag, motions update and repaint but send nothing. Those dropped positions reach the
    // owner only through the THUMBRELEASE.
    if (!last_track_time || std::chrono::duration_cast<milliseconds>(t - *last_track_time).count() > 100) {
        last_track_time = t;
        send_scroll_event(wxEVT_SCROLL_THUMBTRACK);
    }
    Refresh();
}

void ZantoSlider::OnLeftUp(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    // A release whose press this slider did not see, or whose drag a lost capture already
    // ended, is no click: it would report the press position.
    if (!std::exchange(pressed, false)) {
        event.Skip();
        return;
    }
    if (dragging) {
        if (HasCapture())
            ReleaseMouse();
        dragging = false;
        Refresh();
        // The final value is taken from the release position in the same way as in motion, so the
        // release reports exactly where the thumb ended.
        value = pixel_to_value(along(p) - drag_start_mouse + drag_start_pixel);
        send_scroll_event(wxEVT_SCROLL_THUMBRELEASE);
    } else {
        const wxSize size = GetClientSize();
        // A click counts only if the release lands in a central band across the control, as wide
        // as the largest of end zone, thumb length and thickness. A height of 30 with band 10
        // accepts 10..20; elsewhere nothing happens.
        const int C = vertical ? size.GetWidth() : size.GetHeight();
        const int band = std::max(end_zone, std::max(thumb_length, thumb_thickness));
        const int a = across(p);
        if ((C - band) / 2 <= a && a <= C - (C - band) / 2) {
            const int d = drag_start_mouse;
            // Steps clamp to the range: value 95 with step 10 and max 100 gives 100.
            if (d < end_zone)
                value = std::max(min, value - step);
            else if (d > extent() - end_zone)
                value = std::min(max, value + step);
            else
                value = pixel_to_value(d);
            // The event is sent even when the value did not change.
            send_scroll_event(wxEVT_SCROLL_THUMBRELEASE);
        }
    }
    Refresh();
    event.Skip();
}

// Another window took the pointer (a modal question during the drag): the drag ends here,
// at the value it reached, so that the owner's gesture ends exactly once.
void ZantoSlider::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Clearing pressed makes the following release a no-op.
    pressed = false;
    if (std::exchange(dragging, false))
        send_scroll_event(wxEVT_SCROLL_THUMBRELEASE);
    Refresh();
}

void ZantoSlider::OnEnter(wxMouseEvent& event)
{
    hover = true;
    Refresh();
    event.Skip();
}

void ZantoSlider::OnLeave(wxMouseEvent& event)
{
    hover = false;
    Refresh();
    event.Skip();
}

// The wheel does nothing here; Skip leaves it to other handlers.
void ZantoSlider::OnWheel(wxMouseEvent& event) { event.Skip(); }

} // namespace ZantorisWidgets
