#pragma once

// The hue ring with the saturation/value square, the hue line and the marker ring. It
// only paints: the colour, the square and the mouse handling belong to its ColorPanel.

#include <wx/panel.h>

namespace app {

class ColorPanel;

class ColorWheelPanel : public wxPanel {
public:
    explicit ColorWheelPanel(ColorPanel* owner);

private:
    void OnPaint(wxPaintEvent& event);

    ColorPanel* owner;
};

} // namespace app
