#pragma once

// What the colour picker takes of its page's look: the numeric field width and the
// slider appearance, the same values the page's float rows use.

#include <wx/colour.h>
#include <wx/gdicmn.h>

namespace app {

struct picker_style_t {
    int text_field_width = 80;
    int thumb_style = 2;
    wxSize thumb_size{10, 10};
    wxColour slider_thumb_colour{100, 100, 100};
    wxColour slider_track_colour{60, 60, 60};
};

} // namespace app
