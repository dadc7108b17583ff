/*
 * Builds the hair dialog's live patch and the commands that show, keep or drop it. make_hair_patch
 * makes a procedural hair geometry from the dialog's parameters, an instance of it, and an asset
 * that holds the instance, translated to the centre of the surfaces' box. The command builders put
 * node additions or removals and a selection change into one multi command with the shared flags;
 * nothing here changes the scene directly.
 */
#include "app/core/scatter/hair_patch.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/selection_command.h"
#include "app/core/document/param_access.h"
#include "app/core/geometry/scene_bounds.h"

#include "scenix/asset.h"
#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/ids.h"
#include "scenix/matrix.h"
#include "scenix/node.h"
#include "scenix/params.h"

#include <string>
#include <vector>

namespace app {

namespace sp = scenix::params;

namespace {

// Every step locks the renderer, shows the busy cursor, dirties the selection mask,
// resumes and refreshes the editor, outliner and selection manager.
constexpr int hair_command_flags = 0x1633;

} // namespace

scenix::math::vec3f hair_surfaces_centre(const plexo::any_map& params)
{
    // The surfaces are stored as a generic interface and queried as a scene graph. A missing key,
    // a value of another type or a failed query all give the origin.
    const auto* held = find_param<plexo::iptr<plexo::i_unknown_t>>(params, sp::_surfaces_);
    const auto surfaces = held ? plexo::iptr<scenix::i_scenix_t>::query(*held, scenix::iid_scenix) : plexo::iptr<scenix::i_scenix_t>();
    if (!surfaces)
        return {0.f, 0.f, 0.f};
    scenix::box_t box;
    compute_bounds_of_children(*surfaces->get_path_nodes(), true, -1, box);
    // A box with min above max on any axis, meaning nothing was bounded, or with NaN bounds fails
    // this test and gives the origin.
    if (!(box.min[0] <= box.max[0] && box.min[1] <= box.max[1] && box.min[2] <= box.max[2]))
        return {0.f, 0.f, 0.f};
    return {(box.min[0] + box.max[0]) * 0.5f, (box.min[1] + box.max[1]) * 0.5f, (box.min[2] + box.max[2]) * 0.5f};
}

hair_patch_nodes_t make_hair_patch(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& params)
{
    const auto hair = scenix::create_procedural_hair(graph->make_params(scenix::merge(params, {{sp::_name_, std::string("Hair Geom")}})));
    // A child path of the root, unique in `graph`, whose name starts with "i".
    const scenix::path_t place = graph->make_unique_child_path(graph->get_root_path(), plexo::ustring("i"));
    // The instance lives inside the asset, one level below the asset's own path, under the
    // same name as the asset's place.
    const scenix::path_t leaf{place.back()};
    // Example: place [root, i3] gives instance_path [root, i3, i3] and the asset member key [i3].
    scenix::path_t instance_path = place;
    instance_path.push_back(place.back());

    hair_patch_nodes_t patch;
    patch.instance = scenix::create_geometry_instance_path_node(graph, instance_path, hair, {{sp::_name_, std::string("Hair")}}, {});
    // The asset holds the instance under `leaf` and is translated by the surfaces' centre.
    const auto asset = scenix::create_asset(graph->make_params({{sp::_name_, std::string("Hair Patch")}}), 1, 0, 0,
                                            {{leaf, patch.instance->get_node()}}, {}, {}, {}, {}, {},
                                            scenix::translation_matrix(hair_surfaces_centre(params)));
    // Neither path node is added to the graph; the commands built below do that.
    patch.asset = graph->make_path_node(place, asset);
    return patch;
}

plexo::iptr<command::i_command_t> hair_preview_command(app_manager_t* app, const scenix::path_node_set_t& previous,
                                                       const scenix::path_node_set_t& next)
{
    std::vector<plexo::iptr<command::i_command_t>> commands;
    // Removing the previous patch in the same step as adding the next keeps two patches from
    // showing at once. The first preview has nothing to remove.
    if (!previous.empty())
        commands.push_back(scenix::create_node_command(app->scene_graph, scenix::node_command_remove, previous));
    commands.push_back(scenix::create_node_command(app->scene_graph, scenix::node_command_add, next));
    // A selection step from the current selection to nothing.
    commands.push_back(create_selection_command(app, app->selection, {}, 0));
    return create_multi_command(app, commands, hair_command_flags);
}

plexo::iptr<command::i_command_t> hair_closing_command(app_manager_t* app, bool keep, const scenix::path_node_set_t& preview,
                                                       const scenix::path_node_set_t& saved_selection)
{
    std::vector<plexo::iptr<command::i_command_t>> commands;
    // With keep, the preview already in the scene is added once more as the step to record, so
    // undo removes it. Without keep, it is removed.
    if (!preview.empty())
        commands.push_back(scenix::create_node_command(app->scene_graph, keep ? scenix::node_command_add : scenix::node_command_remove, preview));
    // When the selection still equals the saved one, no selection step is added.
    if (saved_selection != app->selection) {
        if (keep)
            commands.push_back(create_selection_command(app, saved_selection, {}, 0));
        else
            commands.push_back(create_selection_command(app, {}, saved_selection, 0));
    }
    // Built even when commands is empty, so the result is never null.
    return create_multi_command(app, commands, hair_command_flags);
}

} // namespace app
