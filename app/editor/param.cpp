/*
 * Holds what every parameter row shares: the sizer, its column count and row, and the border and
 * sizes copied from the UI style. It also makes the "..." button and gives a default tooltip
 * handler for rows without a button.
 */
#include "app/editor/param.h"

#include "app/ui/button_room.h"

#include <wx/button.h>
#include <wx/tooltip.h>

namespace app {

Param::Param(wxWindow*, const ui_style_t& style, wxSizer* sizer, int columns, int row)
    : sizer(sizer), columns(columns), row(row), border(style.param_border), text_size(style.text_size),
      button_size(style.button_size)
{
}

wxButton* Param::make_text_button(wxWindow* parent) const
{
    auto* button = new wxButton(parent, wxID_ANY, "...", wxDefaultPosition, button_size, wxBU_EXACTFIT,
                                wxDefaultValidator, "button");
    fit_button(*button, button_size);
    return button;
}

// The row takes over the tip; with no button to hold it, the tip is deleted so it does not leak.
void Param::SetToolTip(wxToolTip* tip)
{
    delete tip;
}

} // namespace app
