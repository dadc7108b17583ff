#pragma once

// The editor window: the parameter pages of the selection, beside the main window.

#include "app/ui/side_window.h"

namespace app {

class Editor : public SideWindow {
public:
    using SideWindow::SideWindow;
};

} // namespace app
