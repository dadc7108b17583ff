/*
 * Derives the shared UI style from a background colour and the measured "M": the greys and the
 * contrast colour pick a dark or light variant from the background, and the sizes are rounded
 * multiples of the em width.
 */
#include "app/ui/ui_style.h"

#include <wx/settings.h>
#include <wx/window.h>

#include <cmath>

namespace app {

namespace {

wxColour grey(unsigned char n) { return wxColour(n, n, n, 255); }

// Each channel 100 away from the background, towards the middle; computed in 8 bits, so
// a saturated channel wraps round rather than clamping.
wxColour contrast_of(const wxColour& background, bool dark)
{
    const int offset = dark ? 100 : -100;
    // Dark adds 100, so a red of 30 gives 130; light subtracts 100, so a red of 60 wraps to 216
    // instead of 0.
    auto channel = [&](unsigned char c) { return static_cast<unsigned char>(c + offset); };
    return wxColour(channel(background.Red()), channel(background.Green()), channel(background.Blue()), 255);
}

// Halves away from zero, as std::lround does, in the precision the metric is defined in.
int round_float(float v) { return int(std::lround(v)); }
int round_double(double v) { return int(std::lround(v)); }

} // namespace

bool is_dark_colour(const wxColour& colour)
{
    // Integer division: (99, 100, 100) sums to 299, mean 99, dark; (100, 100, 101) gives mean 100,
    // not dark.
    return (int(colour.Red()) + int(colour.Green()) + int(colour.Blue())) / 3 < 100;
}

ui_style_t make_ui_style(const wxColour& background, const wxSize& em_size, const wxColour& highlight_text,
                         int page_border)
{
    ui_style_t s;
    s.dark = is_dark_colour(background);
    s.background = background;
    s.contrast = contrast_of(background, s.dark);
    s.icon_colour = grey(s.dark ? 240 : 110);
    s.icon_dim_colour = grey(s.dark ? 120 : 200);
    s.icon_lit_colour = grey(s.dark ? 240 : 110);
    s.em_width = em_size.x;
    s.em_height = em_size.y;
    s.highlight_text_colour = highlight_text;
    s.slider_track_colour = grey(s.dark ? 150 : 100);
    s.slider_fill_colour = grey(s.dark ? 170 : 60);
    const float em = float(s.em_width);
    // With an em width of 13: param_border 2.6 gives 3, quarter_em 3.25 gives 3, the thumb 18.2
    // gives 18, buttons 32.5 give 33 and the text field width 65.
    s.param_border = round_float(em / 5.0f);
    s.page_border = page_border;
    s.quarter_em = round_double(double(s.em_width) * 0.25);
    s.em = s.em_width;
    const int thumb = round_float(em * 1.4f);
    s.slider_thumb_size = wxSize(thumb, thumb);
    s.slider_thumb_style = 3;
    const int button = round_float(em * 2.5f);
    s.button_size = wxSize(button, button);
    s.text_size = wxSize(round_float(em * 5.0f), -1);
    return s;
}

ui_style_t derive_ui_style(wxWindow* window)
{
    // The page border is 7 device-independent pixels converted for the window's display, so 14 on
    // a display scaled by two.
    return make_ui_style(window->GetBackgroundColour(), window->GetTextExtent("M"),
                         wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT), window->FromDIP(7));
}

} // namespace app
