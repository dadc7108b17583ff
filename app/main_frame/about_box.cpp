/*
 * Builds the About box's title from the program version and its text from the table of credited
 * libraries, and shows both through message_box.
 */
#include "app/main_frame/about_box.h"

#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"

#include <wx/intl.h>

namespace app {

namespace {

// Only what this build links: a library credited here must be one the program ships.
struct credited_library_t {
    const char* name;
    const char* licence_line;
    const char* licence_address;
};

// The table's order is the order of the names line and of the licence paragraphs below.
constexpr credited_library_t credited_libraries[] = {
    {"Intel Embree", "Embree is licensed under the Apache 2.0 Licence:", "https://www.apache.org/licenses/LICENSE-2.0"},
    {"Assimp", "Assimp is licensed under the BSD Licence:", "https://github.com/assimp/assimp/blob/master/LICENSE"},
};

constexpr const char* product_address = "https://www.lumivex.com";

} // namespace

wxString about_title()
{
    const int v = app_manager_t::program_version;
    // The version packs one byte per part: 0x020301 gives 2.3.1.
    return _("About Lumivex") + " " + wxString::Format("%d.%d.%d", (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

wxString about_message()
{
    wxString names;
    for (const credited_library_t& lib : credited_libraries)
        names += (names.empty() ? "" : ", ") + wxString(lib.name);
    wxString text = wxString(product_address) + "\n\n";
    text += "Lumivex uses the following Open Source libraries: \n" + names + "\n";
    for (const credited_library_t& lib : credited_libraries)
        text += "\n" + wxString(lib.licence_line) + "\n" + lib.licence_address + "\n";
    return text;
}

void show_about_box()
{
    message_box(about_message(), about_title(), wxOK | wxICON_INFORMATION);
}

} // namespace app
