#pragma once

// A change of document settings: execute applies the new parameters, undo the previous
// ones as they were captured when the command was made (the caller captures them
// before the edit).

#include "app/core/commands/command.h"

#include "plexo/any_map.h"

namespace app {

class params_command_t : public command_t {
public:
    params_command_t(app_manager_t* manager, plexo::any_map old_params, plexo::any_map new_params, int flags);
    ~params_command_t() override;

    void execute(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) override;
    void undo(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) override;

private:
    plexo::any_map m_old;
    plexo::any_map m_new;
};

plexo::iptr<command::i_command_t> create_params_command(app_manager_t* manager, const plexo::any_map& old_params,
                                                        const plexo::any_map& new_params, int flags);

} // namespace app
