#pragma once

// Where scene edits go: the window that owns the document's commands (the main window).
// Camera and gizmo drags, editor pages and their edit helpers hand it their commands
// through this one interface. Live steps run unrecorded; a gesture's undo step is
// recorded once it has been applied.

#include "undo/interfaces.h"

namespace app {

struct command_target_t {
    virtual ~command_target_t() = default;
    // Executed, not recorded; false when it did not run (the user declined to restart a
    // long render).
    virtual bool execute_command(const plexo::iptr<command::i_command_t>& command) = 0;
    // Recorded for undo as it stands: it was already applied.
    virtual void record_command(const plexo::iptr<command::i_command_t>& command) = 0;
    // Executed and recorded as one undo step; false when it did not run.
    virtual bool execute_and_record_command(const plexo::iptr<command::i_command_t>& command) = 0;
};

} // namespace app
