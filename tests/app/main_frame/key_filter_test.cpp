/*
 * Checks app::decide_key, which turns one key press into a decision: a command, a list of side
 * actions and whether the press is consumed. The press carries a key code, the Ctrl and Shift
 * state and where the focus lies. One table pairs each press with its expected decision, and a
 * single loop feeds every press through decide_key, compares all three parts and names the row on
 * failure. The rows cover the Ctrl and Ctrl+Shift shortcuts, lower-case codes, GTK's shifted
 * punctuation, and how Delete, Backspace and Tab depend on focus.
 */
#include "app/main_frame/key_filter.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <string>
#include <vector>

namespace {

using app::key_action;
using app::key_command;

// One row of the table: name labels failures, and command, actions and consumed are the parts of
// the decision expected for press.
struct key_case_t {
    const char* name;
    app::key_press_t press;
    key_command command;
    std::vector<key_action> actions;
    bool consumed;
};

// Builds a press with focus_in_main set, the viewport case most rows use; the other focus fields
// keep key_press_t's defaults.
app::key_press_t key(int code, bool control, bool shift)
{
    app::key_press_t press;
    press.key_code = code;
    press.control = control;
    press.shift = shift;
    press.focus_in_main = true;
    return press;
}

// Sets all three focus flags at once, for rows where the focus lies in an editor, in a text field
// or elsewhere, e.g. (false, false, false) for the library.
app::key_press_t focused(app::key_press_t press, bool in_main, bool in_editor, bool text)
{
    press.focus_in_main = in_main;
    press.focus_in_editor = in_editor;
    press.focus_is_text = text;
    return press;
}

TEST(key_filter, table_of_shortcuts)
{
    // ctrl and shift hold the same true value; they exist only so each row reads as the keys held
    // down.
    const bool ctrl = true, shift = true, no = false;
    // Commands, actions and consumed vary independently: Ctrl+Shift+K has both a command and an
    // action, while Ctrl+Shift+P, L, M, N and the BVH keys have actions but are not consumed.
    // consumed is therefore checked on its own rather than derived from the command.
    const std::vector<key_case_t> cases = {
        {"Ctrl+Z undo", key('Z', ctrl, no), key_command::undo, {}, true},
        {"Ctrl+Shift+Z is still undo", key('Z', ctrl, shift), key_command::undo, {}, true},
        {"Ctrl+Y redo", key('Y', ctrl, no), key_command::redo, {}, true},
        {"Ctrl+S save", key('S', ctrl, no), key_command::save, {}, true},
        {"Ctrl+O open", key('O', ctrl, no), key_command::open, {}, true},
        {"Ctrl+G group", key('G', ctrl, no), key_command::group, {}, true},
        {"Ctrl+U ungroup", key('U', ctrl, no), key_command::ungroup, {}, true},
        {"Ctrl+1", key('1', ctrl, no), key_command::render_global_illumination, {}, true},
        {"Ctrl+2", key('2', ctrl, no), key_command::render_albedo, {}, true},
        {"Ctrl+3", key('3', ctrl, no), key_command::render_normal, {}, true},
        {"Ctrl+4", key('4', ctrl, no), key_command::render_depth, {}, true},
        {"Ctrl+0 direct light", key('0', ctrl, no), key_command::render_direct_light, {}, true},
        {"Ctrl+5 nothing", key('5', ctrl, no), key_command::none, {}, false},
        {"Ctrl+E", key('E', ctrl, no), key_command::zoom_extents, {}, true},
        {"Ctrl+Shift+E", key('E', ctrl, shift), key_command::zoom_extents_selected, {}, true},
        {"Ctrl+H", key('H', ctrl, no), key_command::hide, {}, true},
        {"Ctrl+Shift+H", key('H', ctrl, shift), key_command::unhide_all, {}, true},
        {"lower-case code", key('z', ctrl, no), key_command::undo, {}, true},
        {"Z alone", key('Z', no, no), key_command::none, {}, false},
        {"Shift+Z", key('Z', no, shift), key_command::none, {}, false},
        {"Ctrl+Shift+B", key('B', ctrl, shift), key_command::make_asset_package, {}, true},
        {"Ctrl+B without Shift", key('B', ctrl, no), key_command::none, {}, false},
        {"Ctrl+Shift+J", key('J', ctrl, shift), key_command::create_materials, {}, true},
        {"Ctrl+Shift+R", key('R', ctrl, shift), key_command::export_scene, {}, true},
        {"Ctrl+Shift+K hides the SD tree and imports materials", key('K', ctrl, shift), key_command::import_materials,
         {key_action::hide_sd_tree}, true},
        {"Ctrl+Shift+P", key('P', ctrl, shift), key_command::none, {key_action::show_log_window}, false},
        {"Ctrl+P", key('P', ctrl, no), key_command::none, {}, false},
        {"Ctrl+Shift+L", key('L', ctrl, shift), key_command::none, {key_action::show_sd_tree}, false},
        {"Ctrl+Shift+M", key('M', ctrl, shift), key_command::none, {key_action::show_c_tree}, false},
        {"Ctrl+Shift+N", key('N', ctrl, shift), key_command::none, {key_action::hide_c_tree}, false},
        {"Ctrl+Shift+.", key('.', ctrl, shift), key_command::none, {key_action::show_light_bvh}, false},
        {"Ctrl+Shift+,", key(',', ctrl, shift), key_command::none, {key_action::hide_light_bvh}, false},
        {"Ctrl+Shift+> (GTK's period)", key('>', ctrl, shift), key_command::none, {key_action::show_light_bvh}, false},
        {"Ctrl+Shift+< (GTK's comma)", key('<', ctrl, shift), key_command::none, {key_action::hide_light_bvh}, false},
        {"Ctrl+> without Shift", key('>', ctrl, no), key_command::none, {}, false},
        {"Delete in the viewport", key(WXK_DELETE, no, no), key_command::delete_selection,
         {key_action::focus_main_window}, true},
        {"Backspace in the viewport", key(WXK_BACK, no, no), key_command::delete_selection,
         {key_action::focus_main_window}, true},
        {"Backspace in an editor text field", focused(key(WXK_BACK, no, no), false, true, true), key_command::none, {}, false},
        {"Backspace in a text field of the main window", focused(key(WXK_BACK, no, no), true, false, true),
         key_command::none, {}, false},
        {"Delete in the library", focused(key(WXK_DELETE, no, no), false, false, false), key_command::none, {}, false},
        {"Tab in the editor", focused(key(WXK_TAB, no, no), false, true, false), key_command::none,
         {key_action::focus_main_window}, true},
        {"Tab in an editor text field", focused(key(WXK_TAB, no, no), false, true, true), key_command::none,
         {key_action::focus_main_window}, true},
        {"Tab in the main window", key(WXK_TAB, no, no), key_command::none, {}, false},
        {"Ctrl+Z in the library still undoes", focused(key('Z', ctrl, no), false, false, false), key_command::undo, {}, true},
    };
    // Every row runs even after a failure, since EXPECT_ rather than ASSERT_ is used, and each
    // message carries the row's name.
    for (const key_case_t& c : cases) {
        const app::key_decision_t d = app::decide_key(c.press);
        EXPECT_EQ(d.command, c.command) << c.name;
        EXPECT_EQ(d.actions, c.actions) << c.name;
        EXPECT_EQ(d.consumed, c.consumed) << c.name;
    }
}

} // namespace
