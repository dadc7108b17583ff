/*
 * Picks a new child's path key and display name independently, each by counting up from the wanted
 * text; the outputs are written only at the end.
 */
#include "app/core/document/unique_child_name.h"

#include "app/core/document/param_access.h"

#include "scenix/lookup.h"
#include "scenix/params.h"

#include <set>

namespace app {

void make_unique_child_name(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& parent, const plexo::ustring& base_key,
                            const std::string& wanted_name, plexo::ustring& key, std::string& name)
{
    const auto index = graph->get_path_nodes();
    plexo::ustring k = base_key;
    // The key is tested against every path node of the graph at parent + [k]: with "light" and
    // "light1" taken, the key is "light2".
    for (int n = 1; index->find(scenix::child_path(parent, k)); ++n)
        k = plexo::ustring(base_key.string() + std::to_string(n));

    // Names are compared only among the direct children of `parent`; with "Lamp" and "Lamp-1"
    // shown, the name becomes "Lamp-2".
    std::set<std::string> shown;
    for (const scenix::path_node_ptr& child : scenix::find_child_path_nodes(graph, parent)) {
        std::string text;
        if (try_get_param(child->get_params(), scenix::params::_name_, text))
            shown.insert(text);
    }
    std::string candidate = wanted_name;
    for (int n = 1; shown.count(candidate); ++n)
        candidate = wanted_name + "-" + std::to_string(n);

    key = k;
    name = candidate;
}

} // namespace app
