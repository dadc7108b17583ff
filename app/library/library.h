#pragma once

// The library window: the standard and user libraries' materials, environments, backgrounds and assets, beside the main window.

#include "app/ui/side_window.h"

namespace app {

class Library : public SideWindow {
public:
    using SideWindow::SideWindow;
};

} // namespace app
