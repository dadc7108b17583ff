#pragma once

// The picture shown while the program starts: a borderless, always-on-top frame without a
// task-bar entry, centred on the screen.

#include <wx/frame.h>
#include <wx/image.h>

namespace app {

class SplashScreen : public wxFrame {
public:
    // On an ordinary display (scale factor below 1.5) the picture is shown at half size.
    explicit SplashScreen(const wxImage& image);
};

} // namespace app
