#pragma once

// The program's own slider: a panel that paints a one-pixel track, an optional text above
// it, optional arrow zones at both ends and a thumb of one of four shapes, and reports
// drags and clicks as queued wxScrollEvents (THUMBTRACK while dragging, at most one per
// 100 ms, THUMBRELEASE at the end of a drag — its release or the loss of the mouse
// capture — or after a click on the track).

#include <wx/panel.h>
#include <wx/slider.h>

#include <chrono>
#include <functional>
#include <optional>

namespace ZantorisWidgets {

class ZantoSlider : public wxPanel {
public:
    using clock = std::chrono::steady_clock;

    ZantoSlider(wxWindow* parent, wxWindowID id, int value, int min, int max,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxSL_HORIZONTAL, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxASCII_STR(wxSliderNameStr));
    ~ZantoSlider() override;

    void SetValue(int v);
    void SetColours(const wxColour& thumb, const wxColour& track);
    void SetText(const wxString& text);
    void SetThumbSize(const wxSize& size);
    void SetThumbStyle(int style);
    void SetStep(int s);

    // The throttle of thumb-track events reads this clock; tests put a fake one in.
    void SetClock(std::function<clock::time_point()> now);

    // Geometry along the track (pixels) and the mappings between pixels and values.
    int track_length() const;
    int value_to_pixel(int v) const;
    int pixel_to_value(int p) const;
    wxRect thumb_rect() const;

    // Paints the whole control on dc at the client size; the paint handler passes its
    // buffered DC, tests a memory DC.
    void render(wxDC& dc);

    // Read directly by the owners.
    int value;
    int min;
    int max;

    int thumb_style = 0;
    int step;
    int end_zone = 0;

private:
    enum class zone { start, end, thumb, none };

    int along(const wxPoint& p) const { return vertical ? p.y : p.x; }
    int across(const wxPoint& p) const { return vertical ? p.x : p.y; }
    int extent() const;
    bool mappable() const;
    zone pointer_zone() const;
    void send_scroll_event(wxEventType type);

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);

    bool vertical;
    bool hover = false;
    bool dragging = false;
    bool pressed = false; // a left press seen here, its release not yet
    int drag_start_mouse = 0;
    int drag_start_pixel = 0;
    wxColour thumb_colour{100, 100, 100};
    wxColour track_colour{30, 30, 30};
    int thumb_length = 10;
    int thumb_thickness = 10;
    std::optional<clock::time_point> last_track_time;
    wxString text;
    std::function<clock::time_point()> now = [] { return clock::now(); };
};

} // namespace ZantorisWidgets
