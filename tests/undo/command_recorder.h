/*
 * Provides the test doubles shared by the undo tests. test_context_t is a reference-counted
 * context that carries a label. logging_command_t appends each execute and undo to a log owned by
 * the test, remembers the manager it was given and keeps the global live_commands count.
 * make_command and make_manager build these behind owning pointers. label_of and name_of print "-"
 * and "null" for empty pointers and cast without checking the type.
 */
#pragma once

// Test commands for the undo framework: a command that writes what it does to a shared
// log and counts its live instances, and a context that carries a label.

#include "undo/command.h"
#include "undo/command_manager.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace undo_test {

using log_t = std::vector<std::string>;

// Raised in logging_command_t's constructor and lowered in its destructor. Being inline, it is one
// counter shared by every test file, so tests compare against a value read at their start rather
// than against zero.
inline int live_commands = 0;

struct test_context_t final : plexo::i_context_t {
    explicit test_context_t(std::string label) : label(std::move(label)) {}
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        // Cleared first, so a refused query leaves out null.
        plexo::clear_out(out);
        // The context answers as both iid_context and iid_unknown with the same pointer.
        if (iid == plexo::iid_context || iid == plexo::iid_unknown)
            return plexo::answer<plexo::i_context_t>(out, this);
        return false;
    }
    long add_ref() override { return count.increment(); }
    long release() override
    {
        // n is kept before the delete, so the return value never reads the deleted object.
        const long n = count.decrement();
        if (n == 0)
            delete this;
        return n;
    }
    std::string label;
    plexo::ref_count_t count;
};

inline std::string label_of(const plexo::iptr<plexo::i_context_t>& context)
{
    // Assumes every non-null context passed in is a test_context_t.
    return context ? static_cast<test_context_t*>(context.get())->label : "-";
}

// Logs "<name>.execute(<context label>)" and "<name>.undo(...)"; a throw hook can make
// either call fail after logging.
class logging_command_t final : public command::command_t {
public:
    // m_log is a reference, so the log must outlive the command.
    logging_command_t(std::string name, log_t& log) : name(std::move(name)), m_log(log) { ++live_commands; }
    ~logging_command_t() override { --live_commands; }

    void execute(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) override
    {
        m_log.push_back(name + ".execute(" + label_of(context) + ")");
        // Keeps the raw pointer of the last manager handed in, so tests can check what the manager
        // passes its commands.
        last_manager = manager.get();
        // The log entry is written before the throw, so a failed call still appears in the log.
        if (throw_on_execute)
            throw std::runtime_error(name + " failed");
    }
    void undo(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context) override
    {
        m_log.push_back(name + ".undo(" + label_of(context) + ")");
        last_manager = manager.get();
        if (throw_on_undo)
            throw std::runtime_error(name + " undo failed");
    }

    std::string name;
    bool throw_on_execute = false;
    bool throw_on_undo = false;
    command::i_command_manager_t* last_manager = nullptr;

private:
    log_t& m_log;
};

inline plexo::iptr<command::i_command_t> make_command(const std::string& name, log_t& log)
{
    return plexo::iptr<command::i_command_t>(new logging_command_t(name, log));
}

// Unchecked cast, valid only for commands made by make_command.
inline logging_command_t& as_logging(const plexo::iptr<command::i_command_t>& c) { return *static_cast<logging_command_t*>(c.get()); }

inline std::string name_of(const plexo::iptr<command::i_command_t>& c) { return c ? as_logging(c).name : "null"; }

inline plexo::iptr<command::i_command_manager_t> make_manager()
{
    plexo::iptr<command::i_command_manager_t> manager;
    // Asks for the manager with no controller and throws if the factory refuses, so a test never
    // continues with a null manager.
    if (!command::create_command_manager({}, command::iid_command_manager, manager.out()))
        throw std::runtime_error("no command manager");
    return manager;
}

} // namespace undo_test
