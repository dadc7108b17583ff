#pragma once

// The colour popup: a PopupCtrl holding one ColorPanel, opened under a colour row's
// swatch. Every popup of the run shares one list of recently used colours, which grows
// by the panel's colour each time a popup is hidden (by losing activation, Escape or its
// owner) and is handed to the panel each time a popup is shown.

#include "app/ui/popup_ctrl.h"
#include "app/widgets/color_panel.h"

#include <functional>
#include <list>

namespace app {

class RGBCtrl : public PopupCtrl {
public:
    RGBCtrl(wxWindow* parent, const picker_style_t& style, std::function<void(const colour3&)> on_colour,
            std::function<void(bool)> on_activate);

    // Shows a colour in the panel; reports nothing.
    void SetColour(const colour3& c);

    bool Show(bool show = true) override;

    ColorPanel* panel = nullptr;

    // Told each time the shown popup is hidden, whichever way (losing activation, Escape,
    // its owner), after the recent colours took its colour.
    std::function<void()> on_hidden;

    // Oldest first; at most nine between showings; never saved.
    static std::list<colour3> recent_colours;

    // White, black, red, green, blue, yellow, cyan, magenta.
    static std::list<colour3> preset_colours();

    // Adds c as the newest entry unless it already is; keeps the nine newest.
    static void remember(std::list<colour3>& list, const colour3& c);
};

} // namespace app
