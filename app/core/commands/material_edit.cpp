/*
 * Turns material-page edits into node-parameter commands over groups of selected instances. A
 * value gesture runs through material_drag_t::step. Its first live step collects the groups, and
 * each step builds new local maps with edited_overrides and executes commands from each group's
 * applied map to the new one. The final step, or a declined one, calls finish. The one-shot
 * builders collect fresh groups on every call and hand back one combined command.
 */
#include "app/core/commands/material_edit.h"

namespace app {

namespace {

using commands_t = std::vector<plexo::iptr<command::i_command_t>>;

} // namespace

plexo::any_map edited_overrides(const material_group_t& group, const plexo::ustring& face,
                                const plexo::ustring& name, const material_value_t& value)
{
    // The entry is first reset to the one in force (an empty any when the effective map has none)
    // and only then overwritten with the new value, so the write starts from what the material
    // shows rather than from a stale local entry.
    plexo::any_map local = contents_of(group.overrides);
    const plexo::any_map effective = contents_of(group.effective);
    const auto write = [&](plexo::any_map& target, const plexo::any_map& in_force) {
        const auto it = in_force.find(name);
        target[name] = it == in_force.end() ? boost::any() : it->second;
        std::visit([&](const auto& v) { write_material_value(target, name, v); }, value);
    };
    if (face.empty()) {
        write(local, effective);
        return local;
    }
    plexo::any_map side = nested_map_or_empty(local, face);
    write(side, nested_map_or_empty(effective, face));
    local[face] = std::move(side);
    return local;
}

bool material_drag_t::step(const material_scope_t& scope, const plexo::ustring& face, const plexo::ustring& name,
                           const material_value_t& value, bool final, command_target_t& sink)
{
    const grouping_t grouping = grouping_of(name);
    // Groups are collected only on the first live step and then kept, so later steps and the final
    // one edit the same nodes even if the selection changes meanwhile.
    if (!final && m_groups.empty())
        m_groups = collect_material_groups(scope.instances, grouping);
    if (m_groups.empty())
        return true; // a release without a live step, or nothing selected

    commands_t commands;
    std::vector<scenix::map_ptr> previous;
    for (auto& [key, group] : m_groups) {
        const scenix::map_ptr next = scope.graph->create_map(edited_overrides(group, face, name, value));
        previous.push_back(group.applied);
        // Interned maps make this an identity test: a step that lands on the map already installed
        // adds no command for that group.
        if (next != group.applied)
            add_group_commands(scope.graph, grouping, group, group.applied, next, commands);
        group.applied = next;
    }
    // A live step runs at once. So does a final value that the live steps did not reach.
    if (!commands.empty() && !sink.execute_command(combine_commands(scope.app, commands, material_live_flags))) {
        // On refusal each `applied` rolls back to the previous step's map, walking the groups in
        // the same order `previous` was filled, so finish records only what earlier steps really
        // installed.
        auto it = previous.begin();
        for (auto& [key, group] : m_groups)
            group.applied = *it++;
        finish(scope, grouping, sink);
        return false;
    }
    if (final)
        finish(scope, grouping, sink);
    return true;
}

bool material_drag_t::finish(const material_scope_t& scope, grouping_t grouping, command_target_t& sink)
{
    // The graph already holds each group's applied map, so the combined command is only recorded,
    // not executed; groups back at their initial map add nothing, and the answer is false when no
    // group changed.
    commands_t commands;
    for (const auto& [key, group] : m_groups)
        if (group.applied != group.initial)
            add_group_commands(scope.graph, grouping, group, group.initial, group.applied, commands);
    m_groups.clear();
    if (commands.empty())
        return false;
    sink.record_command(combine_commands(scope.app, commands, material_final_flags));
    return true;
}

plexo::iptr<command::i_command_t> bool_edit_command(const material_scope_t& scope, const plexo::ustring& name,
                                                    bool value)
{
    commands_t commands;
    for (const auto& [key, group] : collect_material_groups(scope.instances, grouping_t::material)) {
        plexo::any_map local = contents_of(group.overrides);
        local[name] = value;
        const scenix::map_ptr next = scope.graph->create_map(std::move(local));
        if (next != group.overrides)
            add_group_commands(scope.graph, grouping_t::material, group, group.overrides, next, commands);
    }
    return combine_commands(scope.app, commands, material_final_flags);
}

plexo::iptr<command::i_command_t> string_edit_command(const material_scope_t& scope, const plexo::ustring& name,
                                                      const std::string& text)
{
    commands_t commands;
    for (const auto& [key, group] : collect_material_groups(scope.instances, grouping_t::material)) {
        plexo::any_map local = contents_of(group.overrides);
        local[name] = text;
        const scenix::map_ptr next = scope.graph->create_map(std::move(local));
        add_group_commands(scope.graph, grouping_t::material, group, nullptr, next, commands);
    }
    return combine_commands(scope.app, commands, material_final_flags);
}

plexo::iptr<command::i_command_t> reset_materials_command(const material_scope_t& scope)
{
    commands_t commands;
    for (const auto& [key, group] : collect_material_groups(scope.instances, grouping_t::material)) {
        const scenix::map_ptr empty = scope.graph->create_map({});
        for (const scenix::path_node_ptr& node : group.nodes) {
            // Each instance gets a one-node copy of its group, so its two commands (node
            // parameters, then material) sit together and each starts from that node's own current
            // local map.
            material_group_t one{group.effective, group.overrides, group.initial, group.applied, {node}};
            add_group_commands(scope.graph, grouping_t::node_params, one, nullptr, empty, commands);
            add_group_commands(scope.graph, grouping_t::material, one, nullptr, empty, commands);
        }
    }
    return combine_commands(scope.app, commands, material_final_flags);
}

} // namespace app
