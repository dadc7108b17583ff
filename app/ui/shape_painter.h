#pragma once

// Filled shapes without outlines for the owner-drawn widgets. Drawing goes through a
// graphics context made from the DC (anti-aliased, alpha-blended, fractional
// coordinates); when none can be made it falls back to the DC itself with the same
// geometry truncated to whole pixels.

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>

#include <initializer_list>
#include <memory>

namespace ZantorisWidgets {

class shape_painter {
public:
    // use_graphics_context false draws on the DC directly (for platforms without one).
    explicit shape_painter(wxDC& dc, bool use_graphics_context = true);
    ~shape_painter();

    bool has_graphics_context() const { return gc != nullptr; }

    void rectangle(const wxColour& fill, double x, double y, double w, double h);
    void rounded_rectangle(const wxColour& fill, double x, double y, double w, double h, double radius);
    void ellipse(const wxColour& fill, double x, double y, double w, double h);
    // Filled with the odd-even rule.
    void polygon(const wxColour& fill, std::initializer_list<wxPoint> points);
    wxSize text_extent(const wxFont& font, const wxString& text);
    void text(const wxFont& font, const wxColour& colour, const wxString& text, double x, double y);

private:
    void use_brush(const wxColour& fill);

    wxDC& dc;
    std::unique_ptr<wxGraphicsContext> gc;
};

} // namespace ZantorisWidgets
