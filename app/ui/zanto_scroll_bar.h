#pragma once

// The program's own thin scroll bar: a faint two-pixel track and a rounded thumb that
// turns opaque under the pointer. The thumb is dragged or paged by a click beside it;
// every move reports the new position (in the owner's units) through the callback.

#include <wx/window.h>

#include <functional>

namespace ZantorisWidgets {

class ZantoScrollBar : public wxWindow {
public:
    // orientation 0 is horizontal, anything else vertical. No caller has the bar follow a
    // target window (target must be null, follow_target_paint false), so the bar scrolls
    // nothing by itself and only reports.
    ZantoScrollBar(wxWindow* parent, int orientation, wxWindow* target = nullptr,
                   bool follow_target_paint = false, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = 0, const wxString& name = wxASCII_STR("scrollBar"));
    ~ZantoScrollBar() override;

    void SetCallback(std::function<void(int)> callback);
    void SetColours(const wxColour& thumb, const wxColour& track);
    // Sizes the thumb for range (content beyond the view, in owner units) and places it at
    // position; range 0 or less shows no thumb.
    void SetThumb(int position, int range);

    int thumb_start() const { return start; }
    int thumb_end() const { return end; }
    // The range last given to SetThumb.
    int thumb_range() const { return range; }
    wxRect thumb_rect() const;

    // Paints the whole bar on dc at the client size (the paint handler passes its buffered
    // DC, tests a memory DC); a bar resized since the last thumb computation recomputes it.
    void render(wxDC& dc);

    // Owner units per pixel of thumb travel.
    double scale = 1.0;

private:
    int along(const wxPoint& p) const { return orientation == 0 ? p.x : p.y; }
    int extent() const;
    void move_thumb(int delta, int base);

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);

    int orientation;
    std::function<void(int)> callback;
    int start = 0;
    int end = 0;
    int bar_length = 0;
    int range = 0;
    bool hover = false;
    bool dragging = false;
    int drag_start_mouse = 0;
    int drag_start_thumb = 0;
    wxColour thumb_colour{40, 40, 40};
    wxColour track_colour{60, 60, 60};
    // Systems without a usable graphics context draw opaque colours pre-blended with the
    // background; this platform always has one.
    bool old_system = false;
};

} // namespace ZantorisWidgets
