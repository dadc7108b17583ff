/*
 * Sizes buttons, in each direction, to the larger of the wanted size and the button's best size;
 * e.g. wanted 20x20 with best 28x18 gives 28x20.
 */
#include "app/ui/button_room.h"

#include <wx/anybutton.h>

#include <algorithm>

namespace app {

wxSize button_room(const wxAnyButton& button, const wxSize& wanted)
{
    const wxSize best = button.GetBestSize();
    return {std::max(wanted.x, best.x), std::max(wanted.y, best.y)};
}

void fit_button(wxAnyButton& button, const wxSize& wanted)
{
    const wxSize room = button_room(button, wanted);
    button.SetMinSize(room);
    button.SetSize(room);
}

} // namespace app
