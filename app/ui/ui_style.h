#pragma once

// The look every window of the program shares: colours and sizes that the main window
// derives once from the system colours and the width of the letter "M" in its font, and
// that every window drawing its own controls keeps a copy of. Nothing changes it after the
// main window made it.

#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxWindow;

namespace app {

struct ui_style_t {
    bool dark = false;
    wxColour background;
    wxColour contrast;
    wxColour icon_colour;
    wxColour icon_dim_colour;
    wxColour icon_lit_colour;
    int em_width = 0;
    int em_height = 0;
    wxColour highlight_text_colour;
    wxColour slider_track_colour;
    wxColour slider_fill_colour;
    int param_border = 0;
    int page_border = 0;
    int quarter_em = 0;
    int em = 0;
    wxSize slider_thumb_size;
    int slider_thumb_style = 3;
    wxSize button_size;
    wxSize text_size;
};

// True when the integer mean of red, green and blue is below 100 (alpha does not count).
bool is_dark_colour(const wxColour& colour);

// The style for a background, the size of "M" in the font, the system's highlight-text
// colour and the 7-pixel page border already converted to the display.
ui_style_t make_ui_style(const wxColour& background, const wxSize& em_size, const wxColour& highlight_text,
                         int page_border);

// The style of a window: its current background colour, "M" measured in its font.
ui_style_t derive_ui_style(wxWindow* window);

} // namespace app
