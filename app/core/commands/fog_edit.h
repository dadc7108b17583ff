#pragma once

// One fog edit (a row's live steps and its committed value) as commands: each live step
// stores the new parameters in the scene graph and puts a freshly built fog object in
// place of the one there (a step back to the start value puts the gesture's first fog
// object back), executed and not recorded; the committed value records one
// undo step from the state before the gesture (its parameters and the fog object found
// then) to the state after it (the fog object in the graph at its end). A value typed
// without a drag is one executed and recorded step of its own.

#include "app/core/commands/command_target.h"
#include "app/core/render/fog_object.h"

#include "undo/interfaces.h"

#include "plexo/ustring.h"

#include <boost/any.hpp>

namespace app {

class fog_edit_t {
public:
    // Flags of the live steps (renderer lock and resume) and of the undo step (also busy
    // cursor, editor and selection-manager refresh).
    static constexpr int live_flags = 0x21;
    static constexpr int final_flags = 0x1223;

    // One report of a fog row: `name` in the `_scene_` map becomes `value`. The answer is
    // the row's: false when a command was declined, which ends the gesture (what its
    // earlier steps applied stays, as one undo step).
    bool step(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::ustring& name, const boost::any& value,
              bool final, command_target_t& target);

    bool dragging() const { return m_dragging; }
    // Forgets an open gesture without any command (its document is gone).
    void drop() { *this = fog_edit_t(); }

private:
    bool live(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::map_ptr& next, command_target_t& target);
    // Records the gesture from its start to what the graph holds now, and ends it.
    void record_applied(const plexo::iptr<scenix::i_scenix_t>& graph, command_target_t& target);

    bool m_dragging = false;
    scenix::map_ptr m_start;
    scenix::map_ptr m_last;
    scenix::path_node_set_t m_start_nodes;
};

} // namespace app
