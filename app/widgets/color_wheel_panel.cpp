/*
 * Paints the hue ring bitmap, centres the owner's saturation/value square inside it, then draws a
 * black line across the ring at the current hue and a small circle on the square at the current
 * saturation and value. Every input comes from the owning ColorPanel.
 */
#include "app/widgets/color_wheel_panel.h"

#include "app/core/edit/colour_bytes.h"
#include "app/core/edit/hue_wheel_image.h"
#include "app/widgets/color_panel.h"

#include <wx/dcclient.h>

#include <cmath>
#include <numbers>

namespace app {

ColorWheelPanel::ColorWheelPanel(ColorPanel* owner)
    : wxPanel(owner, wxID_ANY, wxDefaultPosition, wxSize(150, 150), wxTAB_TRAVERSAL, "panel"), owner(owner)
{
    Bind(wxEVT_PAINT, &ColorWheelPanel::OnPaint, this);
}

void ColorWheelPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxBitmap& ring = ColorPanel::hue_wheel();
    // Without the ring nothing is drawn, since its size fixes the centre used below.
    if (!ring.IsOk())
        return;
    const int ww = ring.GetWidth(), wh = ring.GetHeight();
    const wxSize sq = owner->square_size();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawBitmap(ring, 0, 0, false);
    if (owner->value_square.IsOk())
        dc.DrawBitmap(owner->value_square, (ww - sq.x) / 2, (wh - sq.y) / 2, false);

    const hsv_t hsv = rgb_to_hsv(owner->colour);
    const double r = owner->ring_radius();
    // Half a pixel back puts the centre between pixels, so a width of 150 gives 74.5.
    const double cx = ww / 2.0 - 0.5, cy = wh / 2.0 - 0.5;
    const double theta = hsv.h / 180 * std::numbers::pi;
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    dc.DrawLine(int(cx + std::cos(theta) * hue_ring_inner_fraction * r), int(cy + std::sin(theta) * hue_ring_inner_fraction * r),
                int(cx + std::cos(theta) * r), int(cy + std::sin(theta) * r));

    const std::uint8_t g = marker_grey(hsv.v);
    dc.SetPen(wxPen(wxColour(g, g, g), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Saturation runs left to right and value top to bottom. With sq.x 101 and s 0, the centre
    // lies 50 pixels left of cx, and the 4 by 4 box at minus 2 centres the circle there.
    dc.DrawEllipse(int(cx + (sq.x - 1) * (hsv.s - 0.5)) - 2, int(cy + (sq.y - 1) * (hsv.v - 0.5)) - 2, 4, 4);
}

} // namespace app
