/*
 * Builds the groups the material page edits and the commands that replace their local maps.
 * collect_material_groups keys instances by the identity of their (effective, overrides) pair.
 * add_group_commands turns a group into one node-parameters command per node, and combine_commands
 * joins such commands into one step.
 */
#include "app/core/commands/material_groups.h"

#include "app/core/commands/multi_command.h"
#include "app/core/document/param_access.h"

#include "scenix/commands.h"
#include "scenix/params.h"

#include <functional>

namespace app {

bool map_pair_identity_less::operator()(const std::pair<scenix::map_ptr, scenix::map_ptr>& a,
                                        const std::pair<scenix::map_ptr, scenix::map_ptr>& b) const
{
    // std::less gives a total order even over unrelated pointers, which the built-in < does not
    // promise; comparing addresses keys the groups by object identity.
    const std::less<const void*> less;
    if (a.first.get() != b.first.get())
        return less(a.first.get(), b.first.get());
    return less(a.second.get(), b.second.get());
}

material_groups_t collect_material_groups(const scenix::path_node_set_t& instances, grouping_t grouping)
{
    material_groups_t groups;
    for (const scenix::path_node_ptr& node : instances) {
        if (!node)
            continue;
        const bool params = grouping == grouping_t::node_params;
        scenix::map_ptr effective = params ? node->get_params() : node->get_material();
        scenix::map_ptr overrides = params ? node->get_local_params() : node->get_local_material();
        // The first instance with a pair creates its group and sets all four maps to its local
        // map, so initial and applied start equal; later instances with the same pair only add
        // their node.
        auto [it, added] = groups.try_emplace({effective, overrides});
        material_group_t& group = it->second;
        if (added) {
            group.effective = effective;
            group.overrides = overrides;
            group.initial = overrides;
            group.applied = overrides;
        }
        group.nodes.push_back(node);
    }
    return groups;
}

grouping_t grouping_of(const plexo::ustring& name)
{
    return name == scenix::params::_tessellation_ ? grouping_t::node_params : grouping_t::material;
}

void add_group_commands(const plexo::iptr<scenix::i_scenix_t>& graph, grouping_t grouping,
                        const material_group_t& group, const scenix::map_ptr& from, const scenix::map_ptr& to,
                        std::vector<plexo::iptr<command::i_command_t>>& commands)
{
    const bool params = grouping == grouping_t::node_params;
    const auto action = params ? scenix::node_params_command_node : scenix::node_params_command_material;
    for (const scenix::path_node_ptr& node : group.nodes) {
        // A null `from` reads each node's own local map, so each command's old state is what that
        // node held when the command was built.
        const scenix::map_ptr old = from ? from : (params ? node->get_local_params() : node->get_local_material());
        commands.push_back(scenix::create_node_params_command(graph, action, node, old, to));
    }
}

plexo::any_map nested_map_or_empty(const plexo::any_map& map, const plexo::ustring& key)
{
    const auto* nested = find_param<plexo::any_map>(map, key);
    return nested ? *nested : plexo::any_map{};
}

plexo::iptr<command::i_command_t> combine_commands(app_manager_t* app,
                                                   const std::vector<plexo::iptr<command::i_command_t>>& commands,
                                                   int flags)
{
    // No commands yields a null command, which callers read as nothing to change.
    if (commands.empty())
        return {};
    return create_multi_command(app, commands, flags);
}

} // namespace app
