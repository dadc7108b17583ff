/*
 * create_command_manager builds a basic_command_manager_t whose embedded implementation holds the
 * filters, hooks and two stacks. It forwards reference counting and queries to the controlling
 * object: the aggregator, or the manager itself. execute runs the filters, then the before hooks,
 * the command and the after hooks. undo and redo run the top entry through undo_command or
 * redo_command, then move it to the other stack. A command receives the manager through self(),
 * which holds a reference for the call.
 */
#include "undo/command_manager.h"

#include <set>
#include <utility>

namespace command {

namespace {

using command_ptr = plexo::iptr<i_command_t>;
using context_ptr = plexo::iptr<plexo::i_context_t>;
using entry_t = std::pair<command_ptr, context_ptr>;
using hooks_t = std::vector<command_hook_t>;

void call_all(const hooks_t& hooks, const command_ptr& command, const context_ptr& context)
{
    for (const auto& hook : hooks)
        hook(command, context);
}

// The outer object owns the count that clients see; the embedded implementation
// forwards its three base operations to the controlling object, which is the outer
// object itself or, when aggregated, the object given at creation.
class basic_command_manager_t final : public plexo::i_unknown_t {
public:
    // Only the pointer is stored; nothing is called on m_imp or the outer object during
    // construction.
    explicit basic_command_manager_t(plexo::i_unknown_t* outer) : m_imp(outer ? outer : this), m_controlling(outer ? outer : this) {}

    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        // The manager's own unknown is returned even when aggregated, so an aggregator holding it
        // controls the manager's lifetime.
        if (iid == plexo::iid_unknown)
            return plexo::answer<plexo::i_unknown_t>(out, this);
        // Hands out the embedded implementation, whose add_ref and release reach the controlling
        // object's count.
        if (iid == iid_command_manager)
            return plexo::answer<i_command_manager_t>(out, &m_imp);
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }

private:
    class basic_command_manager_imp_t final : public i_command_manager_t {
    public:
        explicit basic_command_manager_imp_t(plexo::i_unknown_t* controlling) : m_controlling(controlling) {}

        bool query_interface(const plexo::guid_t& iid, void** out) override { return m_controlling->query_interface(iid, out); }
        long add_ref() override { return m_controlling->add_ref(); }
        long release() override { return m_controlling->release(); }

        void add_filter(const command_filter_t& filter) override { m_filters.push_back(filter); }
        void add_before_any(const command_hook_t& hook) override { m_before_any.push_back(hook); }
        void add_after_any(const command_hook_t& hook) override { m_after_any.push_back(hook); }
        void add_before_execute(const command_hook_t& hook) override { m_before_execute.push_back(hook); }
        void add_after_execute(const command_hook_t& hook) override { m_after_execute.push_back(hook); }
        void add_before_undo(const command_hook_t& hook) override { m_before_undo.push_back(hook); }
        void add_after_undo(const command_hook_t& hook) override { m_after_undo.push_back(hook); }
        void add_before_redo(const command_hook_t& hook) override { m_before_redo.push_back(hook); }
        void add_after_redo(const command_hook_t& hook) override { m_after_redo.push_back(hook); }

        command_ptr execute(const command_ptr& command, const context_ptr& context) override
        {
            command_ptr current = command;
            // Each filter gets the previous filter's result; with filters A then B, B sees what A
            // returned, and the last result is what runs and is returned.
            for (const auto& filter : m_filters)
                current = filter(current, context);
            call_all(m_before_any, current, context);
            call_all(m_before_execute, current, context);
            current->execute(self(), context);
            call_all(m_after_execute, current, context);
            call_all(m_after_any, current, context);
            return current;
        }

        command_ptr execute_and_record(const command_ptr& command, const context_ptr& context) override
        {
            command_ptr ran = execute(command, context);
            // Runs only after execute returns, so a throwing filter, hook or command records
            // nothing.
            record(ran, context);
            return ran;
        }

        void record(const command_ptr& command, const context_ptr& context) override
        {
            // With two undone commands on the redo stack, recording a new one discards both.
            m_redo.clear();
            m_undo.emplace_back(command, context);
        }

        void clear() override
        {
            m_redo.clear();
            m_undo.clear();
        }

        void redo() override
        {
            if (m_redo.empty())
                return;
            // The entry is copied before the stacks change. It is moved only after redo_command
            // returns, so a throw leaves both stacks as they were.
            const entry_t top = m_redo.back();
            redo_command(top.first, top.second);
            m_undo.push_back(top);
            m_redo.pop_back();
        }

        void undo() override
        {
            if (m_undo.empty())
                return;
            const entry_t top = m_undo.back();
            undo_command(top.first, top.second);
            m_redo.push_back(top);
            m_undo.pop_back();
        }

        // Returns nullptr when the stack is empty.
        command_ptr peek_redo() const override { return m_redo.empty() ? nullptr : m_redo.back().first; }
        command_ptr peek_undo() const override { return m_undo.empty() ? nullptr : m_undo.back().first; }

        void redo_command(const command_ptr& command, const context_ptr& context) override
        {
            call_all(m_before_any, command, context);
            call_all(m_before_redo, command, context);
            // A redo calls the command's execute again, with redo hooks instead of execute hooks
            // and without filters.
            command->execute(self(), context);
            call_all(m_after_redo, command, context);
            call_all(m_after_any, command, context);
        }

        void undo_command(const command_ptr& command, const context_ptr& context) override
        {
            call_all(m_before_any, command, context);
            call_all(m_before_undo, command, context);
            command->undo(self(), context);
            call_all(m_after_undo, command, context);
            call_all(m_after_any, command, context);
        }

    private:
        // The manager as handed to a command: a reference held for the call.
        plexo::iptr<i_command_manager_t> self() { return plexo::iptr<i_command_manager_t>(this); }

        std::vector<command_filter_t> m_filters;
        hooks_t m_before_any, m_after_any, m_before_execute, m_after_execute, m_before_undo, m_after_undo, m_before_redo, m_after_redo;
        std::vector<entry_t> m_undo, m_redo; // top at the back
        // The object that the three forwarding methods above call: the aggregator, or the outer
        // manager.
        plexo::i_unknown_t* m_controlling;
    };

    basic_command_manager_imp_t m_imp;
    plexo::i_unknown_t* m_controlling;
    plexo::ref_count_t m_count;
};

} // namespace

// Aggregated creation is accepted only for iid_unknown. The manager keeps only the raw outer
// pointer and never takes a reference on the aggregator.
bool create_command_manager(const plexo::iptr<plexo::i_unknown_t>& outer, const plexo::guid_t& iid, void* out)
{
    if (outer && iid != plexo::iid_unknown)
        return false;
    const auto manager = plexo::iptr<plexo::i_unknown_t>(new basic_command_manager_t(outer.get()));
    return manager->query_interface(iid, static_cast<void**>(out));
}

const std::map<std::string, boost::any>& command_manager_class_description()
{
    // Built once, on the first call, and shared by every later caller.
    static const std::map<std::string, boost::any> description{
        {"class_name", std::string("basic_command_manager")},
        {"supported_interfaces", std::set<plexo::guid_t>{plexo::iid_unknown, iid_command_manager}},
    };
    return description;
}

} // namespace command
