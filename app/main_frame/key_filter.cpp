/*
 * Turns one key press into a key_decision_t. The key code is lowered first, then the rows are
 * applied in a fixed order: Tab in the editor, delete, the Control+Shift rows, then the Control
 * rows. Each row adds actions or overwrites the command. The decision counts as consumed only when
 * a command was set, except for Tab, which returns consumed at once.
 */
#include "app/main_frame/key_filter.h"

#include <wx/defs.h>

#include <cctype>

namespace app {
namespace {

struct ctrl_row_t {
    // Lower-case, since rows are compared with the code after lower().
    int key;
    key_command command;
};

// Control held, Shift either way.
constexpr ctrl_row_t ctrl_rows[] = {
    {'z', key_command::undo},
    {'y', key_command::redo},
    {'s', key_command::save},
    {'o', key_command::open},
    {'g', key_command::group},
    {'u', key_command::ungroup},
    {'1', key_command::render_global_illumination},
    {'2', key_command::render_albedo},
    {'3', key_command::render_normal},
    {'4', key_command::render_depth},
    {'0', key_command::render_direct_light},
};

int lower(int key_code)
{
    // Only codes 0 to 127 are lowered ('Z' becomes 'z'); any larger toolkit code passes unchanged.
    return key_code >= 0 && key_code < 128 ? std::tolower(key_code) : key_code;
}

void ctrl_shift_rows(int key, key_decision_t& d)
{
    switch (key) {
    case 'p': d.actions.push_back(key_action::show_log_window); break;
    case 'l': d.actions.push_back(key_action::show_sd_tree); break;
    case 'k': d.actions.push_back(key_action::hide_sd_tree); break;
    case 'm': d.actions.push_back(key_action::show_c_tree); break;
    case 'n': d.actions.push_back(key_action::hide_c_tree); break;
    // GTK reports period and comma with Shift held as the shifted characters.
    case '.':
    case '>': d.actions.push_back(key_action::show_light_bvh); break;
    case ',':
    case '<': d.actions.push_back(key_action::hide_light_bvh); break;
    default: break;
    }
    switch (key) {
    case 'b': d.command = key_command::make_asset_package; break;
    case 'j': d.command = key_command::create_materials; break;
    // Ctrl+Shift+K thus both queues hide_sd_tree and sets this command.
    case 'k': d.command = key_command::import_materials; break; // besides hiding the SD tree
    case 'r': d.command = key_command::export_scene; break;
    default: break;
    }
}

} // namespace

key_decision_t decide_key(const key_press_t& press)
{
    key_decision_t d;
    const int key = lower(press.key_code);

    if (key == WXK_TAB && press.focus_in_editor) {
        d.actions.push_back(key_action::focus_main_window);
        d.consumed = true;
        return d;
    }
    // Delete and Backspace apply only away from text fields, so those keys still edit text; there
    // is no return, so the later rows still run.
    if ((key == WXK_DELETE || key == WXK_BACK) && !press.focus_is_text && press.focus_in_main) {
        d.actions.push_back(key_action::focus_main_window);
        d.command = key_command::delete_selection;
    }
    if (press.control && press.shift)
        ctrl_shift_rows(key, d);
    if (press.control) {
        // Shift is not checked here: Ctrl+Shift+Z is undo too.
        for (const ctrl_row_t& row : ctrl_rows)
            if (row.key == key)
                d.command = row.command;
        if (key == 'e')
            d.command = press.shift ? key_command::zoom_extents_selected : key_command::zoom_extents;
        if (key == 'h')
            d.command = press.shift ? key_command::unhide_all : key_command::hide;
    }
    // An action alone, such as Ctrl+Shift+P showing the log, leaves the key unconsumed.
    d.consumed = d.command != key_command::none;
    return d;
}

} // namespace app
