/*
 * Paints a panel as equal-width cells, one for each colour of a list held by pointer, and maps the
 * x of a click back to the index of the cell under it.
 */
#include "app/widgets/color_list_panel.h"

#include "app/core/edit/colour_bytes.h"

#include <wx/dcclient.h>

namespace app {

ColorListPanel::ColorListPanel(wxWindow* parent, const std::list<colour3>* colours)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), colours(colours)
{
    Bind(wxEVT_PAINT, &ColorListPanel::OnPaint, this);
}

int ColorListPanel::index_at(int x) const
{
    return swatch_cell_index(x, GetClientSize().x, colours ? int(colours->size()) : 0);
}

void ColorListPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!colours || colours->empty())
        return;
    const wxSize size = GetClientSize();
    const double cell = double(size.x) / colours->size();
    dc.SetPen(*wxTRANSPARENT_PEN);
    int i = 0;
    for (const colour3& c : *colours) {
        const rgb_bytes px = encode_colour(c);
        const int x0 = int(i * cell);
        // Cells have fractional widths and the last one runs to the right edge, so rounding leaves
        // no gap. Example: width 100 with 3 colours gives cells 0-33, 33-66 and 66-100.
        const int x1 = i + 1 == int(colours->size()) ? size.x : int((i + 1) * cell);
        dc.SetBrush(wxBrush(wxColour(px[0], px[1], px[2])));
        dc.DrawRectangle(x0, 0, x1 - x0, size.y);
        ++i;
    }
}

} // namespace app
