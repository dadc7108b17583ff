#pragma once

// A row of colour cells, one per entry of a list it does not own, each in the
// gamma-encoded colour; an empty list paints nothing.

#include "app/core/edit/hsv.h"

#include <wx/panel.h>

#include <list>

namespace app {

class ColorListPanel : public wxPanel {
public:
    ColorListPanel(wxWindow* parent, const std::list<colour3>* colours);

    const std::list<colour3>* colours;

    // The entry under x for a click, or -1 when the list is empty or its cells have no
    // width (a panel narrower than its number of entries).
    int index_at(int x) const;

private:
    void OnPaint(wxPaintEvent& event);
};

} // namespace app
