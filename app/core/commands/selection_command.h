#pragma once

// A change of the selection: execute selects the new set, undo the previous one. The
// path nodes are shared with the scene graph.

#include "app/core/commands/command.h"

#include "scenix/path_node.h"

namespace app {

class selection_command_t : public command_t {
public:
    selection_command_t(app_manager_t* manager, scenix::path_node_set_t old_selection, scenix::path_node_set_t new_selection, int flags);
    ~selection_command_t() override;

    void execute(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) override;
    void undo(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) override;

private:
    scenix::path_node_set_t m_old;
    scenix::path_node_set_t m_new;
};

plexo::iptr<command::i_command_t> create_selection_command(app_manager_t* manager, const scenix::path_node_set_t& old_selection,
                                                           const scenix::path_node_set_t& new_selection, int flags);

} // namespace app
