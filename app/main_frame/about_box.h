#pragma once

// The About box: the program's name and version, its web address, and the open-source
// libraries this build links with where their licences are found.

#include <wx/string.h>

namespace app {

// "About Lumivex 4.13.0" (translated, the version from the application's version number).
wxString about_title();
wxString about_message();

// Shows the box (OK, information icon, no parent) through the message-box seam.
void show_about_box();

} // namespace app
