#include "app/editor/param.h"

#include <wx/tooltip.h>

namespace app {

Param::Param(wxWindow*, const ui_style_t& style, wxSizer* sizer, int columns, int row)
    : sizer(sizer), columns(columns), row(row), border(style.param_border), text_size(style.text_size),
      button_size(style.button_size)
{
}

void Param::SetToolTip(wxToolTip* tip)
{
    delete tip;
}

} // namespace app
