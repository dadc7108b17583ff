#pragma once

// The command interfaces. A command is a component that can execute and undo itself;
// the manager executes commands, records them on an undo stack, undoes and redoes them,
// and calls hooks around every execution, undo and redo. Everything runs on one thread
// (the GUI thread); nothing here takes a lock.

#include "undo/export.h"

#include "plexo/context.h"
#include "plexo/unknown.h"

#include <boost/function.hpp>

#include <vector>

namespace command {

UNDO_API extern const plexo::guid_t iid_command;
UNDO_API extern const plexo::guid_t iid_multi_command;
UNDO_API extern const plexo::guid_t iid_command_manager;

struct i_command_manager_t;

struct i_command_t : plexo::i_unknown_t {
    virtual void execute(const plexo::iptr<i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) = 0;
    virtual void undo(const plexo::iptr<i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) = 0;
};

// A command made of child commands, run in order.
struct i_multi_command_t : plexo::i_unknown_t {
    virtual const std::vector<plexo::iptr<i_command_t>>& get_commands() const = 0;
};

// boost::function, so that an empty one can be stored: calling it throws
// boost::bad_function_call when its turn comes.
using command_hook_t = boost::function<void(const plexo::iptr<i_command_t>&, const plexo::iptr<plexo::i_context_t>&)>;
// Given the command about to run, the command to run instead (or the same one).
using command_filter_t =
    boost::function<plexo::iptr<i_command_t>(const plexo::iptr<i_command_t>&, const plexo::iptr<plexo::i_context_t>&)>;

// Exceptions of filters, hooks and commands reach the caller; the stacks change only
// after everything before the change returned.
struct i_command_manager_t : plexo::i_unknown_t {
    virtual void add_filter(const command_filter_t& filter) = 0;
    virtual void add_before_any(const command_hook_t& hook) = 0;
    virtual void add_after_any(const command_hook_t& hook) = 0;
    virtual void add_before_execute(const command_hook_t& hook) = 0;
    virtual void add_after_execute(const command_hook_t& hook) = 0;
    virtual void add_before_undo(const command_hook_t& hook) = 0;
    virtual void add_after_undo(const command_hook_t& hook) = 0;
    virtual void add_before_redo(const command_hook_t& hook) = 0;
    virtual void add_after_redo(const command_hook_t& hook) = 0;

    // Filters, then hooks around the command's execute; returns the command that ran.
    virtual plexo::iptr<i_command_t> execute(const plexo::iptr<i_command_t>& command, const plexo::iptr<plexo::i_context_t>& context) = 0;
    // execute, then record of the command that ran.
    virtual plexo::iptr<i_command_t> execute_and_record(const plexo::iptr<i_command_t>& command,
                                                        const plexo::iptr<plexo::i_context_t>& context) = 0;
    // Pushes on the undo stack without executing; empties the redo stack.
    virtual void record(const plexo::iptr<i_command_t>& command, const plexo::iptr<plexo::i_context_t>& context) = 0;
    virtual void clear() = 0;
    virtual void redo() = 0;
    virtual void undo() = 0;
    virtual plexo::iptr<i_command_t> peek_redo() const = 0;
    virtual plexo::iptr<i_command_t> peek_undo() const = 0;
    // One command forward (redo hooks) or backward (undo hooks); no filters, stacks untouched.
    virtual void redo_command(const plexo::iptr<i_command_t>& command, const plexo::iptr<plexo::i_context_t>& context) = 0;
    virtual void undo_command(const plexo::iptr<i_command_t>& command, const plexo::iptr<plexo::i_context_t>& context) = 0;
};

} // namespace command
