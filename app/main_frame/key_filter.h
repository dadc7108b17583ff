#pragma once

// The program's keyboard shortcuts that work whichever window has the focus: a table from
// a key press (key code, Control, Shift) and where the focus is to what happens. Some rows
// act at once, others name a command of the main window, a later row overriding an
// earlier one. The table alone decides; the application's event filter carries it out.

#include <vector>

namespace app {

// Commands the main window runs for a shortcut (its menu command ids, MainFrame::command_id).
enum class key_command {
    none,
    delete_selection,
    make_asset_package,
    create_materials,
    import_materials,
    export_scene,
    undo,
    redo,
    save,
    open,
    group,
    ungroup,
    render_global_illumination,
    render_albedo,
    render_normal,
    render_depth,
    render_direct_light,
    zoom_extents,
    zoom_extents_selected,
    hide,
    unhide_all,
};

// What a row does at once.
enum class key_action {
    focus_main_window,
    show_log_window,
    show_sd_tree,
    hide_sd_tree,
    show_c_tree,
    hide_c_tree,
    show_light_bvh,
    hide_light_bvh,
};

struct key_press_t {
    int key_code = 0; // the toolkit's key code (letters as upper-case characters)
    bool control = false;
    bool shift = false;
    bool focus_in_editor = false; // the focused window is the editor window or inside it
    bool focus_in_main = false;   // ... the main window or inside it
    bool focus_is_text = false;   // the focused window is a text field
};

struct key_decision_t {
    std::vector<key_action> actions; // in table order
    key_command command = key_command::none;
    bool consumed = false; // the key ends here (an action that takes the key, or a command)
};

key_decision_t decide_key(const key_press_t& key);

} // namespace app
