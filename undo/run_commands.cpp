#include "undo/run_commands.h"

#include <cstddef>
#include <exception>

namespace command {

namespace {

using command_list_t = std::vector<plexo::iptr<i_command_t>>;

void run_one(const plexo::iptr<i_command_t>& command, direction_t direction, const plexo::iptr<i_command_manager_t>& manager,
             const plexo::iptr<plexo::i_context_t>& context)
{
    const plexo::iptr<i_command_t> held = command; // alive for the call even if a child list changes
    if (direction == direction_t::forward)
        held->execute(manager, context);
    else
        held->undo(manager, context);
}

direction_t reverse(direction_t d) { return d == direction_t::forward ? direction_t::backward : direction_t::forward; }

// Puts back the children in `done`, which ran in this order: the last one first.
void put_back(const command_list_t& done, direction_t direction, const plexo::iptr<i_command_manager_t>& manager,
              const plexo::iptr<plexo::i_context_t>& context) noexcept
{
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        try {
            run_one(*it, reverse(direction), manager, context);
        } catch (...) {
            // The first failure is the one the caller hears of; keep putting back the rest.
        }
    }
}

} // namespace

void run_commands(const command_list_t& commands, direction_t direction, const plexo::iptr<i_command_manager_t>& manager,
                  const plexo::iptr<plexo::i_context_t>& context)
{
    command_list_t done;
    done.reserve(commands.size());
    const std::size_t n = commands.size();
    for (std::size_t k = 0; k < n; ++k) {
        const auto& child = direction == direction_t::forward ? commands[k] : commands[n - 1 - k];
        try {
            run_one(child, direction, manager, context);
        } catch (...) {
            put_back(done, direction, manager, context);
            throw;
        }
        done.push_back(child);
    }
}

} // namespace command
