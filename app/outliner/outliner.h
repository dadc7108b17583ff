#pragma once

// The outliner: the scene graph as a tree; hidden until the main window shows it.

#include "app/ui/side_window.h"

namespace app {

class Outliner : public SideWindow {
public:
    using SideWindow::SideWindow;
};

} // namespace app
