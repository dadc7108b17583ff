/*
 * Draws outline-free filled shapes and text on a DC, through a graphics context made from it when
 * one exists and through the DC itself otherwise. Each shape first sets its fill brush, then draws
 * the same geometry on whichever path is active. The transparent pen set once in the constructor
 * keeps every shape unoutlined.
 */
#include "app/ui/shape_painter.h"

#include <vector>

namespace ZantorisWidgets {

shape_painter::shape_painter(wxDC& target, bool use_graphics_context) : dc(target)
{
    // When no context results, gc stays empty and every call below takes the DC path, as
    // has_graphics_context reports.
    if (use_graphics_context)
        gc.reset(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (gc)
        gc->SetPen(*wxTRANSPARENT_PEN);
    else
        dc.SetPen(*wxTRANSPARENT_PEN);
}

shape_painter::~shape_painter() = default;

void shape_painter::use_brush(const wxColour& fill)
{
    if (gc)
        gc->SetBrush(wxBrush(fill));
    else
        dc.SetBrush(wxBrush(fill));
}

void shape_painter::rectangle(const wxColour& fill, double x, double y, double w, double h)
{
    use_brush(fill);
    if (gc)
        gc->DrawRectangle(x, y, w, h);
    else
        dc.DrawRectangle(int(x), int(y), int(w), int(h));
}

void shape_painter::rounded_rectangle(const wxColour& fill, double x, double y, double w, double h, double radius)
{
    use_brush(fill);
    if (gc)
        gc->DrawRoundedRectangle(x, y, w, h, radius);
    else
        dc.DrawRoundedRectangle(int(x), int(y), int(w), int(h), radius);
}

void shape_painter::ellipse(const wxColour& fill, double x, double y, double w, double h)
{
    use_brush(fill);
    if (gc)
        gc->DrawEllipse(x, y, w, h);
    else
        dc.DrawEllipse(int(x), int(y), int(w), int(h));
}

void shape_painter::polygon(const wxColour& fill, std::initializer_list<wxPoint> points)
{
    use_brush(fill);
    if (gc) {
        // The context takes fractional points, so the integer corners are widened to doubles; the
        // DC path keeps them as given.
        std::vector<wxPoint2DDouble> corners(points.begin(), points.end());
        gc->DrawLines(corners.size(), corners.data(), wxODDEVEN_RULE);
    } else {
        std::vector<wxPoint> corners(points);
        // Zero offsets draw the corners exactly where they were given.
        dc.DrawPolygon(int(corners.size()), corners.data(), 0, 0, wxODDEVEN_RULE);
    }
}

wxSize shape_painter::text_extent(const wxFont& font, const wxString& text)
{
    if (gc) {
        // The context needs a colour with its font; black serves since only the size is measured,
        // and the result is truncated, so 12.8 wide gives 12.
        gc->SetFont(font, *wxBLACK);
        double w = 0, h = 0;
        gc->GetTextExtent(text, &w, &h);
        return {int(w), int(h)};
    }
    dc.SetFont(font);
    return dc.GetTextExtent(text);
}

void shape_painter::text(const wxFont& font, const wxColour& colour, const wxString& text, double x, double y)
{
    if (gc) {
        gc->SetFont(font, colour);
        gc->DrawText(text, x, y);
    } else {
        dc.SetFont(font);
        dc.SetTextForeground(colour);
        dc.DrawText(text, int(x), int(y));
    }
}

} // namespace ZantorisWidgets
