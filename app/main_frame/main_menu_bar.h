#pragma once

// The main window's menu bar, declared once as a table and built from it. Labels carry
// their accelerator after a tab ("&New\tCtrl-N"), which the toolkit turns into the key
// binding; every text passes through the translation lookup when the menu is built.
// Handlers are bound by id by the window that owns the bar.

#include <vector>

class wxMenu;
class wxMenuBar;

namespace app {

struct menu_entry_t {
    enum kind_t { normal, radio, separator, recent_files_submenu, render_mode_submenu };
    kind_t kind = normal;
    int id = 0;
    const char* label = "";
    const char* help = "";
};

struct menu_table_t {
    const char* title;
    std::vector<menu_entry_t> entries;
};

// The six menus in order: File, Edit, View, Tools, Downloads, Help.
std::vector<menu_table_t> main_menu_table();
// The four radio items of the "Render Mode" submenu.
std::vector<menu_entry_t> render_mode_menu_entries();

// The ids sent by the application's key filter alone (no menu item, no tool).
std::vector<int> key_filter_command_ids();

struct main_menus_t {
    wxMenuBar* bar = nullptr;
    wxMenu* recent_files = nullptr; // the empty "Open Recent" submenu, for the file history
    wxMenu* render_mode = nullptr;  // the "Render Mode" submenu of radio items
};

// A new menu bar (not yet set on a frame). Nothing is disabled or checked but the first
// radio item, which the toolkit checks when the group is made.
main_menus_t build_main_menu_bar();

} // namespace app
