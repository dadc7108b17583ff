/*
 * Fits the dialog to its sizer; a dialog without a sizer is left unchanged.
 */
#include "app/ui/fit_dialog.h"

#include <wx/dialog.h>
#include <wx/sizer.h>

namespace app {

void fit_dialog(wxDialog& dialog)
{
    if (wxSizer* sizer = dialog.GetSizer())
        sizer->Fit(&dialog);
}

} // namespace app
