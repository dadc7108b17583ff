#pragma once

// What the colour row and its picker take of their page's look: the numeric field width,
// the slider appearance, the row border and the button size, the values the page's other
// rows use.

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

} // namespace app
