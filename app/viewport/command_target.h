#pragma once

// Where the interaction states send their scene edits: the window that owns the
// document's commands. Live steps run unrecorded; a drag's undo step is recorded once it
// has been applied.

#include "undo/interfaces.h"

namespace app {

struct command_target_t {
    virtual ~command_target_t() = default;
    // Executed, not recorded; false when it did not run.
    virtual bool execute_command(const plexo::iptr<command::i_command_t>& command) = 0;
    // Recorded for undo as it stands: it was already applied.
    virtual void record_command(const plexo::iptr<command::i_command_t>& command) = 0;
};

} // namespace app
