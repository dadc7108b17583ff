#pragma once

// What the colour row and its picker take of their page's look: the numeric field width,
// the slider appearance, the row border and the button size, the values the page's other
// rows use.

#include "app/ui/ui_style.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

namespace app {

struct picker_style_t {
    int text_field_width = 80;
    int thumb_style = 2;
    wxSize thumb_size{10, 10};
    wxColour slider_thumb_colour{100, 100, 100};
    wxColour slider_track_colour{60, 60, 60};
    int row_border = 2;
    wxSize button_size{24, 24};
};

// What the picker takes of the program's look: the field width, the slider thumb's shape,
// size and colour, the track colour, the row border and the button size.
picker_style_t picker_style_of(const ui_style_t& style);

} // namespace app
