#pragma once

// The base of the application's commands: a command of the undo framework that also
// answers app::iid_command with its flags word.

#include "app/core/commands/i_command.h"

#include "undo/command.h"

namespace app {

class app_manager_t;

class command_t : public command::command_t, public app::i_command_t {
public:
    // `manager` is not owned: the controller outlives every command.
    command_t(app_manager_t* manager, int flags);
    ~command_t() override;

    // app::iid_command gives the flags sub-object; every other id as the base class
    // (command::iid_command only).
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return command::command_t::add_ref(); }
    long release() override { return command::command_t::release(); }

    int get_flags() override { return m_flags; }

protected:
    app_manager_t* manager() const { return m_manager; }

private:
    app_manager_t* m_manager;
    int m_flags;
};

} // namespace app
