#pragma once

// The bits of a command's flags word (app::i_command_t::get_flags): what the main window's
// hooks do around the command. Before it: 0x1 locks the renderer, 0x2 shows the busy
// cursor. After it, in this order: mask dirty, fit camera, unlock (with progress 0x4 and
// resume 0x20), toolbar (0x20), selection mask, editor, selection manager, outliner,
// outliner selection, scroll bars, end of the busy cursor.

namespace app {

enum command_flags : int {
    flag_restart_render = 0x0001,
    flag_busy_cursor = 0x0002,
    flag_unlock_progress = 0x0004,
    flag_update_mask = 0x0008,
    flag_mask_dirty = 0x0010,
    flag_resume_render = 0x0020,
    flag_fit_camera = 0x0040,
    flag_update_scroll_bars = 0x0080,
    flag_no_restart_question = 0x0100,
    flag_update_editor = 0x0200,
    flag_update_outliner = 0x0400,
    flag_update_outliner_selection = 0x0800,
    flag_update_selection_manager = 0x1000,
};

} // namespace app
