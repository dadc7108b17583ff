#pragma once

// The main window's windows from top to bottom: menu bar, toolbar, the viewport (the GL
// canvas with a thin scroll bar below and one to its right, in a 2 x 2 grid whose
// bottom-right cell stays empty), the collapsible assistant pane and a one-field status
// line. Building them also derives the window's style record, which colours the icons.

#include "app/main_frame/assistant_pane.h"
#include "app/main_frame/main_menu_bar.h"
#include "app/main_frame/toolbar_tools.h"
#include "app/ui/ui_style.h"

#include "plexo/any_map.h"

#include <functional>

class wxFlexGridSizer;
class wxFrame;
class wxToolBar;

namespace ZantorisWidgets {
class ZantoScrollBar;
}

namespace app {

class GLCanvas;
class app_manager_t;

struct main_window_parts_t {
    ui_style_t style;
    wxToolBar* toolbar = nullptr;
    main_menus_t menus;
    tool_bitmap_table_t tool_bitmaps;
    assistant_pane_t assistant;
    wxFlexGridSizer* viewport_grid = nullptr;
    GLCanvas* canvas = nullptr;
    ZantorisWidgets::ZantoScrollBar* horizontal_bar = nullptr;
    ZantorisWidgets::ZantoScrollBar* vertical_bar = nullptr;
};

// Fills a newly created frame: status line ("Welcome to Lumivex!"), toolbar, assistant
// pane (expanded unless the settings say otherwise), the style from the frame's background,
// menu bar, toolbar tools, viewport; then lays the frame out. on_scroll receives the scroll
// bars' position changes. Binds no command.
void build_main_window(wxFrame* frame, app_manager_t* application, const plexo::any_map& settings,
                       int fsaa_samples, const std::function<void(int)>& on_scroll, main_window_parts_t& parts);

} // namespace app
