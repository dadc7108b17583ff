/*
 * Implements the undoable scene-graph commands that the header declares, as three private command
 * classes and three factories that check their arguments before building one. Each factory throws
 * std::invalid_argument for a null graph or an unknown action, then wraps a new command in a
 * plexo::iptr<command::i_command_t>. The node command keeps the set it was made with and, for a
 * removal, the set it actually removed, so undo restores exactly that. The two parameter commands
 * hold an old and a new map and apply one or the other. Execute and undo ignore the manager and
 * context they are passed.
 */
#include "scenix/commands.h"

#include "undo/command.h"

#include <stdexcept>

namespace scenix {

namespace {

using manager_ptr = plexo::iptr<command::i_command_manager_t>;
using context_ptr = plexo::iptr<plexo::i_context_t>;

// Adds or removes a fixed set of path nodes. For a removal, m_removed carries state from execute
// to the undo that follows, so undo is only meaningful after an execute of the same object.
class node_command_t final : public command::command_t {
public:
    node_command_t(plexo::iptr<i_scenix_t> graph, NodeCommandAction action, path_node_set_t nodes)
        : m_graph(std::move(graph)), m_action(action), m_nodes(std::move(nodes))
    {
    }

    void execute(const manager_ptr&, const context_ptr&) override
    {
        // Any action other than add is treated as a removal; the factory only lets the two
        // declared values through.
        if (m_action == node_command_add)
            m_graph->add_path_nodes(m_nodes);
        else
            m_removed = remove_present();
    }

    void undo(const manager_ptr&, const context_ptr&) override
    {
        if (m_action == node_command_add)
            m_graph->remove_path_nodes(m_nodes);
        else {
            // Puts back exactly what the last execute took, which can be more than m_nodes because
            // descendants are included, or less because absent nodes are skipped.
            m_graph->add_path_nodes(m_removed);
            // Clearing means a second undo without an execute in between adds an empty set rather
            // than the same nodes again.
            m_removed.clear();
        }
    }

private:
    // The path nodes of the set that are in the graph, with every path node below them:
    // what the removal takes and its undo must bring back, no more.
    path_node_set_t remove_present()
    {
        // The index is fetched before anything is removed, and the removal below runs only after
        // the loop. Every presence and subtree lookup therefore sees the graph as it was.
        const auto index = m_graph->get_path_nodes();
        path_node_set_t taken;
        // A node counts as present only if the graph's path node at its path is this very object.
        // For example, if the set holds A at /x but the graph holds B at /x, nothing is taken, and
        // a null entry is skipped.
        for (const auto& n : m_nodes)
            if (n && index->find(n->get_path()) == n)
                for (const auto& d : index->subtree(n->get_path()))
                    taken.insert(d);
        m_graph->remove_path_nodes(taken);
        return taken;
    }

    plexo::iptr<i_scenix_t> m_graph;
    NodeCommandAction m_action;
    path_node_set_t m_nodes;
    // Empty until a removal executes; overwritten by each removal execute.
    path_node_set_t m_removed;
};

// Replaces one of a path node's three maps: execute sets the new map and undo the old one, with
// the action choosing the setter. It holds only the path node, not the graph.
class node_params_command_t final : public command::command_t {
public:
    node_params_command_t(NodeParamsCommandAction action, path_node_ptr node, map_ptr old_params, map_ptr new_params)
        : m_action(action), m_node(std::move(node)), m_old(std::move(old_params)), m_new(std::move(new_params))
    {
    }

    void execute(const manager_ptr&, const context_ptr&) override { apply(m_new); }
    void undo(const manager_ptr&, const context_ptr&) override { apply(m_old); }

private:
    void apply(const map_ptr& params)
    {
        // There is no default branch; the factory rejects every value outside the three cases.
        switch (m_action) {
        case node_params_command_node:
            m_node->set_node_params(params);
            break;
        case node_params_command_material:
            m_node->set_material_params(params);
            break;
        case node_params_command_transform:
            m_node->set_transform_params(params);
            break;
        }
    }

    NodeParamsCommandAction m_action;
    path_node_ptr m_node;
    map_ptr m_old, m_new;
};

// Swaps the graph's own parameter map between the old and new maps it was made with.
class scenix_params_command_t final : public command::command_t {
public:
    scenix_params_command_t(plexo::iptr<i_scenix_t> graph, map_ptr old_params, map_ptr new_params)
        : m_graph(std::move(graph)), m_old(std::move(old_params)), m_new(std::move(new_params))
    {
    }

    void execute(const manager_ptr&, const context_ptr&) override { m_graph->set_params(m_new); }
    void undo(const manager_ptr&, const context_ptr&) override { m_graph->set_params(m_old); }

private:
    plexo::iptr<i_scenix_t> m_graph;
    map_ptr m_old, m_new;
};

// Turns a newly made command into the interface pointer that every factory returns.
template <class T>
plexo::iptr<command::i_command_t> hold(T* command)
{
    return plexo::iptr<command::i_command_t>(command);
}

void require_graph(const plexo::iptr<i_scenix_t>& graph)
{
    if (!graph)
        throw std::invalid_argument("scene-graph command without a scene graph");
}

} // namespace

plexo::iptr<command::i_command_t> create_node_command(const plexo::iptr<i_scenix_t>& graph, NodeCommandAction action,
                                                      const path_node_set_t& nodes)
{
    require_graph(graph);
    // Only add and remove are accepted; any other value, for example one cast from an int, is
    // refused here rather than at execute.
    if (action != node_command_add && action != node_command_remove)
        throw std::invalid_argument("unknown node command action " + std::to_string(int(action)));
    return hold(new node_command_t(graph, action, nodes));
}

plexo::iptr<command::i_command_t> create_node_params_command(const plexo::iptr<i_scenix_t>& graph, NodeParamsCommandAction action,
                                                             const path_node_ptr& node, map_ptr old_params, map_ptr new_params)
{
    // The graph is checked even though this command itself only touches the path node.
    require_graph(graph);
    if (!node)
        throw std::invalid_argument("node parameters command without a path node");
    if (action != node_params_command_node && action != node_params_command_material && action != node_params_command_transform)
        throw std::invalid_argument("unknown node parameters command action " + std::to_string(int(action)));
    return hold(new node_params_command_t(action, node, std::move(old_params), std::move(new_params)));
}

plexo::iptr<command::i_command_t> create_scenix_params_command(const plexo::iptr<i_scenix_t>& graph, int action, map_ptr old_params,
                                                               map_ptr new_params)
{
    require_graph(graph);
    // The action is a plain int, and 0 is the only value defined.
    if (action != 0)
        throw std::invalid_argument("unknown scene parameters command action " + std::to_string(action));
    return hold(new scenix_params_command_t(graph, std::move(old_params), std::move(new_params)));
}

} // namespace scenix
