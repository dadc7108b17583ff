#pragma once

// Runs a list of child commands as one: forward executes them first to last, backward
// undoes them last to first. When a child throws, the children already run are put
// back (forward: the executed ones undone, last to first; backward: the undone ones
// executed again, first to last) and the child's exception reaches the caller, so a
// failed composite leaves the document as it found it. A failure while putting back
// does not replace the first exception; the remaining children are still put back.

#include "undo/export.h"
#include "undo/interfaces.h"

#include <vector>

namespace command {

enum class direction_t { forward, backward };

UNDO_API void run_commands(const std::vector<plexo::iptr<i_command_t>>& commands, direction_t direction,
                           const plexo::iptr<i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context);

} // namespace command
