#pragma once

// What a click on a picked object selects. A plain click selects the object; Alt the
// whole asset it belongs to; Shift asks the user (a popup menu in the main window)
// for the asset, every object of the same material, or one of the groups along the
// object's path.

#include "scenix/scenix.h"

#include <functional>
#include <string>
#include <vector>

namespace app {

// One entry of the groups offered for a picked object: a path node along its path.
struct pick_group_t {
    std::string label; // the path node's `_name_`, empty without one
    scenix::path_t path;
};

// The user's answer to the Shift question.
struct pick_answer_t {
    enum kind_t { none, asset, same_material, group } kind = none;
    std::size_t group_index = 0; // into the offered groups, for `group`
};

using pick_question_t = std::function<pick_answer_t(const std::vector<pick_group_t>& groups)>;

// Adds the descendants (itself included) of the innermost asset whose path is `path` or
// one of its ancestors; nothing when no path node along the path is an asset.
void select_enclosing_asset(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& path, scenix::path_node_set_t& selection);

// Adds every geometry instance whose material in force is the very map object of the
// picked instance's; nothing when the picked node is no geometry instance or has none.
void select_same_material(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& picked,
                          scenix::path_node_set_t& selection);

// Every prefix of `path` with a path node, outermost first, the last being the whole
// path when it has one.
std::vector<pick_group_t> pick_groups(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& path);

// Fills `selection` for a click on `picked` with the given modifier keys; `ask` is
// called for Shift only. Closing the question without a choice selects nothing.
void select_picked(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& picked, bool shift, bool alt,
                   const pick_question_t& ask, scenix::path_node_set_t& selection);

} // namespace app
