#pragma once

// The Edit menu's structural edits of the selected assets, each one undoable command:
// delete them, put them into a new group, dissolve the selected groups into their
// parent. A request that cannot be done is refused with a message box (through
// app::message_box) and gives no command.

#include "undo/interfaces.h"

namespace app {

class app_manager_t;

// Removes the selected assets with everything below them and clears the selection.
plexo::iptr<command::i_command_t> make_delete_command(app_manager_t& app);

// Moves the selected assets, which must be siblings and none of them an imported model,
// into a new asset group ("Group", or the next free name) under their common parent and
// selects the group with its content. The moved path nodes keep their nodes and maps.
plexo::iptr<command::i_command_t> make_group_command(app_manager_t& app);

// Lifts the content of each selected asset group one level up under fresh path names
// "i", "i1", ..., moving the group's placement into its direct children's transforms so
// nothing moves in the world, removes the groups and selects what was lifted.
plexo::iptr<command::i_command_t> make_ungroup_command(app_manager_t& app);

} // namespace app
