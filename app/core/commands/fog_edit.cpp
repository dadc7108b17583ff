#include "app/core/commands/fog_edit.h"

#include "app/core/commands/multi_command.h"
#include "app/core/document/param_access.h"

#include "scenix/commands.h"
#include "scenix/params.h"

#include "undo/command.h"

#include <vector>

namespace app {

namespace {

namespace sp = scenix::params;
using command_ptr = plexo::iptr<command::i_command_t>;

// One fog object in place of another, both given: it needs no state from an execute, so
// a step recorded after the live steps applied it undoes and redoes exactly.
class swap_nodes_command_t final : public command::command_t {
public:
    swap_nodes_command_t(plexo::iptr<scenix::i_scenix_t> graph, scenix::path_node_set_t before,
                         scenix::path_node_set_t after)
        : m_graph(std::move(graph)), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void execute(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override
    {
        swap(m_before, m_after);
    }
    void undo(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override
    {
        swap(m_after, m_before);
    }

private:
    void swap(const scenix::path_node_set_t& out, const scenix::path_node_set_t& in)
    {
        m_graph->remove_path_nodes(out);
        m_graph->add_path_nodes(in);
    }

    plexo::iptr<scenix::i_scenix_t> m_graph;
    scenix::path_node_set_t m_before;
    scenix::path_node_set_t m_after;
};

scenix::map_ptr params_of(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    const scenix::map_ptr params = graph->get_params();
    return params ? params : graph->make_params({});
}

scenix::map_ptr with_fog_value(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::map_ptr& params,
                               const plexo::ustring& name, const boost::any& value)
{
    return graph->make_params(
        scenix::merge(params->get(), plexo::any_map{{sp::_scene_, plexo::any_map{{name, value}}}}));
}

plexo::any_map scene_map_of(const scenix::map_ptr& params)
{
    plexo::any_map scene;
    try_get_param(params->get(), sp::_scene_, scene);
    return scene;
}

// The parameters from `from` to `to` and the fog object now in the graph replaced by the
// one `to` asks for.
std::vector<command_ptr> replacement(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::map_ptr& from,
                                     const scenix::map_ptr& to)
{
    std::vector<command_ptr> commands;
    if (from != to)
        commands.push_back(scenix::create_scenix_params_command(graph, 0, from, to));
    if (const auto old_nodes = find_fog_nodes(graph); !old_nodes.empty())
        commands.push_back(scenix::create_node_command(graph, scenix::node_command_remove, old_nodes));
    if (const auto new_nodes = build_fog_nodes(graph, scene_map_of(to)); !new_nodes.empty())
        commands.push_back(scenix::create_node_command(graph, scenix::node_command_add, new_nodes));
    return commands;
}

} // namespace

bool fog_edit_t::step(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::ustring& name,
                      const boost::any& value, bool final, command_target_t& target)
{
    const scenix::map_ptr current = params_of(graph);
    const scenix::map_ptr next = with_fog_value(graph, current, name, value);
    if (!final) {
        if (!m_dragging) {
            m_dragging = true;
            m_start = current;
            m_last = current;
            m_start_nodes = find_fog_nodes(graph);
        }
        return live(graph, next, target);
    }
    if (!m_dragging) {
        if (next == current)
            return true;
        return target.execute_and_record_command(create_multi_command(nullptr, replacement(graph, current, next), final_flags));
    }
    // The committed value may differ from the last live one: the graph gets it first.
    if (next != m_last && !live(graph, next, target))
        return false;
    record_applied(graph, target);
    return true;
}

bool fog_edit_t::live(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::map_ptr& next,
                      command_target_t& target)
{
    if (next == m_last)
        return true;
    std::vector<command_ptr> commands;
    if (next == m_start) {
        // Back at the start value: the fog objects from before the gesture return, so that
        // the graph is exactly what earlier undo steps name, and nothing needs recording.
        commands.push_back(scenix::create_scenix_params_command(graph, 0, m_last, m_start));
        commands.push_back(command_ptr(new swap_nodes_command_t(graph, find_fog_nodes(graph), m_start_nodes)));
    } else {
        commands = replacement(graph, m_last, next);
    }
    if (!target.execute_command(create_multi_command(nullptr, commands, live_flags))) {
        record_applied(graph, target);
        return false;
    }
    m_last = next;
    return true;
}

void fog_edit_t::record_applied(const plexo::iptr<scenix::i_scenix_t>& graph, command_target_t& target)
{
    m_dragging = false;
    // Back where it began: the live step there put the very fog objects from before back.
    if (m_last == m_start)
        return;
    std::vector<command_ptr> commands{scenix::create_scenix_params_command(graph, 0, m_start, m_last)};
    commands.push_back(command_ptr(new swap_nodes_command_t(graph, m_start_nodes, find_fog_nodes(graph))));
    target.record_command(create_multi_command(nullptr, commands, final_flags));
    m_start_nodes.clear();
}

} // namespace app
