#pragma once

// A command made of child commands: execute runs them first to last, undo last to
// first. The flags are the composite's own; the main window reads only the outermost
// command's, so children are built with flags 0. Scene-graph commands, which carry no
// flags, reach the manager wrapped in one of these.

#include "app/core/commands/command.h"

#include <vector>

namespace app {

class multi_command_t : public command_t, public command::i_multi_command_t {
public:
    multi_command_t(app_manager_t* manager, std::vector<plexo::iptr<command::i_command_t>> children, int flags);
    ~multi_command_t() override;

    // command::iid_multi_command gives the child-list sub-object; every other id as
    // command_t.
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return command_t::add_ref(); }
    long release() override { return command_t::release(); }

    // A child that throws ends the run; the children already run are put back first,
    // so a failed composite leaves the document as it found it.
    void execute(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) override;
    void undo(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) override;

    const std::vector<plexo::iptr<command::i_command_t>>& get_commands() const override { return m_children; }

private:
    std::vector<plexo::iptr<command::i_command_t>> m_children;
};

// The composite of `children` in the given order, with one reference.
plexo::iptr<command::i_command_t> create_multi_command(app_manager_t* manager,
                                                       const std::vector<plexo::iptr<command::i_command_t>>& children, int flags);

} // namespace app
