/*
 * Builds the frame for the start-up picture: the image is scaled for the display, placed in a
 * sizer that the frame fits to, and centred on the screen.
 */
#include "app/application/splash_screen.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

namespace app {

SplashScreen::SplashScreen(const wxImage& image)
    : wxFrame(nullptr, wxID_ANY, _("Splash"), wxDefaultPosition, wxDefaultSize,
              wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR)
{
    SetExtraStyle(wxWS_EX_TRANSIENT);
    wxImage shown = image;
    // Example: a 1200×800 image at scale factor 1 is scaled to 600×400. At factor 2 it stays
    // 1200×800, and the bitmap's scale factor of 2 makes it 600×400 logical pixels, so both show
    // the same size.
    if (GetContentScaleFactor() < 1.5)
        shown = image.Scale(image.GetWidth() / 2, image.GetHeight() / 2, wxIMAGE_QUALITY_HIGH);
    wxBitmap bitmap(shown);
    bitmap.SetScaleFactor(GetContentScaleFactor());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticBitmap(this, wxID_ANY, bitmap), 0, wxEXPAND);
    SetSizerAndFit(sizer);
    Layout();
    Centre(wxBOTH);
}

} // namespace app
