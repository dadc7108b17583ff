/*
 * Computes a path node's parameters in force by laying its local map over its node's own. It then
 * uses that to replace a proposed local map that changes nothing with the node's present one.
 * Comparing results with == works because make_params interns maps.
 */
#include "app/core/document/params_in_force.h"

#include "scenix/values.h"

namespace app {

scenix::map_ptr params_in_force(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& node,
                                const scenix::map_ptr& local)
{
    // A null path node, or one with no node, counts as having no own parameters.
    const scenix::map_ptr own = node && node->get_node() ? node->get_node()->get_params() : nullptr;
    const plexo::any_map empty;
    const plexo::any_map& local_values = local ? local->get() : empty;
    // When either side is empty the merge is skipped, and the other side alone is interned.
    if (!own || own->get().empty())
        return graph->make_params(local_values);
    if (local_values.empty())
        return graph->make_params(own->get());
    return graph->make_params(scenix::merge(own->get(), local_values));
}

scenix::map_ptr local_or_unchanged(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& node,
                                   const scenix::map_ptr& next)
{
    const scenix::map_ptr current = node->get_local_params();
    // Pointer equality is tested first, which avoids computing both maps in force when the same
    // interned map is written back.
    if (next == current || params_in_force(graph, node, next) == params_in_force(graph, node, current))
        return current;
    return next;
}

} // namespace app
