#pragma once

// The selection manager: the document's stored selections; hidden until the main window shows it.

#include "app/ui/side_window.h"

namespace app {

class SelectionManager : public SideWindow {
public:
    using SideWindow::SideWindow;
};

} // namespace app
