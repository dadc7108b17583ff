#pragma once

// The live hair patch of the hair dialog: a procedural hair geometry grown on the
// surfaces graph of the parameters (`_surfaces_`), an instance of it "Hair" and the asset
// "Hair Patch" that holds the instance, placed at the centre of the surfaces' box (the
// hair's strands are built relative to that centre). Only commands are built here; the
// dialog runs them, so a command the main window declines changes nothing it keeps.

#include "plexo/any_map.h"

#include "scenix/path_node.h"
#include "scenix/scenix.h"
#include "scenix/vec.h"

#include "undo/interfaces.h"

namespace app {

class app_manager_t;

// Both path nodes of a patch: the asset's and, below it, the instance's.
struct hair_patch_nodes_t {
    scenix::path_node_ptr asset;
    scenix::path_node_ptr instance;
};

// The centre of the box of every geometry instance of the surfaces graph in `params`,
// hidden ones included; the origin when there is no graph or nothing in it.
scenix::math::vec3f hair_surfaces_centre(const plexo::any_map& params);

// A new patch for `params` under a new path of `graph`'s root whose name starts with "i"
// (not added to the graph).
hair_patch_nodes_t make_hair_patch(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& params);

// The unrecorded step that replaces the patch `previous` (empty: none) by `next` and
// leaves nothing selected.
plexo::iptr<command::i_command_t> hair_preview_command(app_manager_t* app, const scenix::path_node_set_t& previous,
                                                       const scenix::path_node_set_t& next);

// Closing the dialog. With `keep` (OK): the addition of `preview` and the selection change
// from `saved_selection` to nothing, to record as done. Without (Cancel): the removal of
// `preview` and the return of `saved_selection`, to run. Selection changes only when the
// application's selection differs from `saved_selection`. Never null: an empty step is
// still one.
plexo::iptr<command::i_command_t> hair_closing_command(app_manager_t* app, bool keep, const scenix::path_node_set_t& preview,
                                                       const scenix::path_node_set_t& saved_selection);

} // namespace app
