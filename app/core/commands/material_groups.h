#pragma once

// The material page edits the selected geometry instances group by group: instances that
// share one effective map object and one local override map object (the same material
// with the same changes) get one new override map, built once, and one command each.
// Map objects are interned, so identity is equality: two instances with equal maps fall
// into one group, and a new map that is the object in use means "no change".

#include "app/core/document/param_access.h"

#include "scenix/path_node.h"
#include "scenix/scenix.h"

#include "undo/interfaces.h"

#include "plexo/any_map.h"
#include "plexo/ustring.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace app {

class app_manager_t;

struct material_group_t {
    scenix::map_ptr effective; // the shared map in force (material or node parameters)
    scenix::map_ptr overrides; // the shared local map laid over it
    scenix::map_ptr initial; // `overrides` when the group was collected
    scenix::map_ptr applied; // what the last live step installed
    std::vector<scenix::path_node_ptr> nodes; // in selection order
};

// Orders (effective, overrides) pairs by the identity of the two objects, effective first.
struct map_pair_identity_less {
    bool operator()(const std::pair<scenix::map_ptr, scenix::map_ptr>& a,
                    const std::pair<scenix::map_ptr, scenix::map_ptr>& b) const;
};

using material_groups_t =
    std::map<std::pair<scenix::map_ptr, scenix::map_ptr>, material_group_t, map_pair_identity_less>;

// Which pair of maps an edit works on, and the node-parameters command action that
// replaces the local one.
enum class grouping_t {
    node_params, // get_params / get_local_params, action 0 (tessellation only)
    material, // get_material / get_local_material, action 1 (everything else)
};

// Groups the instances (in set order) by their pair of maps.
material_groups_t collect_material_groups(const scenix::path_node_set_t& instances, grouping_t grouping);

// The grouping of a parameter of the material page.
grouping_t grouping_of(const plexo::ustring& name);

// One node-parameters command per node of `group`, from `from` (or, when null, each node's
// current local map of the grouping) to `to`, appended to `commands`.
void add_group_commands(const plexo::iptr<scenix::i_scenix_t>& graph, grouping_t grouping,
                        const material_group_t& group, const scenix::map_ptr& from, const scenix::map_ptr& to,
                        std::vector<plexo::iptr<command::i_command_t>>& commands);

// The nested map under `key` of `map`: a copy, or an empty map when it is missing or holds
// something else. Materials read from files or imported may lack a face or hold it in
// another form; such a face reads as one without values.
plexo::any_map nested_map_or_empty(const plexo::any_map& map, const plexo::ustring& key);

// The commands as one undoable step with `flags`, or null when there are none.
plexo::iptr<command::i_command_t> combine_commands(app_manager_t* app,
                                                   const std::vector<plexo::iptr<command::i_command_t>>& commands,
                                                   int flags);

} // namespace app
