/*
 * Finds the nearest window, from the given one up its parents, that implements editor_host_t.
 */
#include "app/editor/editor_host.h"

#include <wx/window.h>

namespace app {

editor_host_t* find_editor_host(wxWindow* window)
{
    for (; window; window = window->GetParent())
        if (auto* host = dynamic_cast<editor_host_t*>(window))
            return host;
    return nullptr;
}

} // namespace app
