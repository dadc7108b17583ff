#pragma once

// Undoable edits of a scene graph as commands of the undo framework: add or remove path
// nodes, replace one of a path node's maps, replace the graph's own parameter map.
// Execute applies the new state, undo the old one; each goes through the graph's
// setters, so the graph's callbacks tell listeners of every step. The commands keep a
// reference to the graph and to every map and path node they were made with.

#include "scenix/export.h"
#include "scenix/scenix.h"

#include "undo/interfaces.h"

namespace scenix {

enum NodeCommandAction : int {
    node_command_add = 0, // execute adds the path nodes, undo removes them
    node_command_remove = 1, // execute removes them with everything below, undo puts back just what it removed
};

enum NodeParamsCommandAction : int {
    node_params_command_node = 0, // the path node's local node parameters
    node_params_command_material = 1, // its local material
    node_params_command_transform = 2, // its transform parameters
};

// Throws std::invalid_argument for an unknown action or a null graph. Adding path nodes
// that are already in the graph fails at execute (the graph throws and changes nothing).
// Removing path nodes that are not in the graph changes nothing.
SCENIX_API plexo::iptr<command::i_command_t> create_node_command(const plexo::iptr<i_scenix_t>& graph, NodeCommandAction action,
                                                                 const path_node_set_t& nodes);
// Throws std::invalid_argument for an unknown action, a null graph or a null path node.
SCENIX_API plexo::iptr<command::i_command_t> create_node_params_command(const plexo::iptr<i_scenix_t>& graph,
                                                                        NodeParamsCommandAction action, const path_node_ptr& node,
                                                                        map_ptr old_params, map_ptr new_params);
// Action 0 replaces the graph's parameter map; any other action throws std::invalid_argument.
SCENIX_API plexo::iptr<command::i_command_t> create_scenix_params_command(const plexo::iptr<i_scenix_t>& graph, int action,
                                                                          map_ptr old_params, map_ptr new_params);

} // namespace scenix
