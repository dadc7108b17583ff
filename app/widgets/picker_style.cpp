/*
 * Builds a picker_style_t from the page's ui_style_t, replacing every default with the page's
 * field width, slider thumb shape and size, two slider colours, border and button size.
 */
#include "app/widgets/picker_style.h"

namespace app {

picker_style_t picker_style_of(const ui_style_t& style)
{
    picker_style_t picker;
    picker.text_field_width = style.text_size.x;
    picker.thumb_style = style.slider_thumb_style;
    picker.thumb_size = style.slider_thumb_size;
    picker.slider_thumb_colour = style.slider_track_colour;
    picker.slider_track_colour = style.slider_fill_colour;
    picker.row_border = style.param_border;
    picker.button_size = style.button_size;
    return picker;
}

} // namespace app
