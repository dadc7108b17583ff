#pragma once

// The selected meshes as the surfaces graph the scatter and hair tools grow on.

#include "plexo/unknown.h"

namespace app {

class app_manager_t;

// A graph of copies of the selected geometry instances, ready to be held in a tool's
// `_surfaces_`; null after telling the user that no usable surface is selected.
plexo::iptr<plexo::i_unknown_t> selected_surfaces_or_report(const app_manager_t& app);

} // namespace app
