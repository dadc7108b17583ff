#include "app/core/commands/visibility_commands.h"

#include "app/core/commands/multi_command.h"
#include "app/core/commands/selection_command.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/param_access.h"

#include "scenix/commands.h"
#include "scenix/params.h"

#include <vector>

namespace app {

namespace {

// `place`'s local node parameters with `_visible_` set, as a node-parameters command.
plexo::iptr<command::i_command_t> visibility_command(const app_manager_t& app, const scenix::path_node_ptr& place, bool visible)
{
    const scenix::map_ptr local = place->get_local_params();
    plexo::any_map values = local ? local->get() : plexo::any_map();
    values[scenix::params::_visible_] = visible;
    return scenix::create_node_params_command(app.scene_graph, scenix::node_params_command_node, place, local,
                                              app.scene_graph->make_params(std::move(values)));
}

bool is_geometry_instance(const scenix::path_node_ptr& place)
{
    return place->get_node() && plexo::iptr<plexo::i_unknown_t>::query(place->get_node(), scenix::iid_geometry_instance);
}

} // namespace

plexo::iptr<command::i_command_t> make_hide_command(app_manager_t& app)
{
    std::vector<plexo::iptr<command::i_command_t>> children;
    for (const scenix::path_node_ptr& place : app.selected_geometry_instances)
        children.push_back(visibility_command(app, place, false));
    if (children.empty())
        return {};
    children.push_back(create_selection_command(&app, app.selection, {}, 0));
    // Lock and unlock without a progress dialog, busy cursor, mask dirty, resume, refresh
    // the editor, the outliner data and the selection manager.
    return create_multi_command(&app, children, 0x1A33);
}

plexo::iptr<command::i_command_t> make_unhide_all_command(app_manager_t& app)
{
    if (!app.scene_graph)
        return {};
    std::vector<plexo::iptr<command::i_command_t>> children;
    for (const scenix::path_node_ptr& place : *app.scene_graph->get_path_nodes()) {
        bool visible = true;
        if (is_geometry_instance(place) && try_get_param(place->get_params(), scenix::params::_visible_, visible) && !visible)
            children.push_back(visibility_command(app, place, true));
    }
    if (children.empty())
        return {};
    // As hiding, but without a selection change: the selection manager and editor only.
    return create_multi_command(&app, children, 0x1233);
}

} // namespace app
