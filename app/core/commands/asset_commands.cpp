/*
 * Builds undoable commands for deleting, grouping and ungrouping the selected assets. Each first
 * checks the selection, and on a bad selection shows an error box and returns a null command. It
 * then gathers the path nodes to remove and to add, and wraps the remove, add and selection
 * commands in one multi-command with shared structure flags. Group and ungroup recreate each moved
 * path node at a rebased path, carrying its node, local parameters, transform parameters and
 * material. Ungroup also computes new placements for the group's direct children so they keep
 * their world position.
 */
#include "app/core/commands/asset_commands.h"

#include "app/core/commands/multi_command.h"
#include "app/core/commands/selection_command.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/unique_child_name.h"
#include "app/core/geometry/affine_math.h"
#include "app/core/geometry/srt_decomposition.h"
#include "app/core/jobs/message_box.h"

#include "scenix/asset.h"
#include "scenix/commands.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include <wx/intl.h>

#include <map>
#include <set>
#include <string>

namespace app {

namespace sp = scenix::params;

namespace {

// Lock and unlock the renderer with a progress dialog, busy cursor, selection mask
// dirty, resume rendering, refresh the editor, the outliner controls and the selection
// manager.
constexpr int structure_flags = 0x1637;

void refuse(const char* message)
{
    message_box(wxGetTranslation(message), wxGetTranslation("Error"), wxOK | wxICON_ERROR);
}

bool answers(const scenix::path_node_ptr& place, const plexo::guid_t& iid)
{
    return place && place->get_node() && plexo::iptr<plexo::i_unknown_t>::query(place->get_node(), iid);
}

bool assets_selected(const app_manager_t& app)
{
    // A missing scene graph is refused with the same message as an empty selection.
    if (!app.selected_assets.empty() && app.scene_graph)
        return true;
    refuse("No asset selected. Please select one or more assets first.");
    return false;
}

// Every selected asset with everything below it.
scenix::path_node_set_t selected_subtrees(const app_manager_t& app)
{
    scenix::path_node_set_t out;
    // All subtrees are gathered into one set.
    for (const scenix::path_node_ptr& asset : app.selected_assets)
        scenix::find_descendant_path_nodes(app.scene_graph, asset->get_path(), false, {}, out);
    return out;
}

// `path` with its first `old_length` names replaced by `prefix`.
scenix::path_t rebase(const scenix::path_t& path, std::size_t old_length, const scenix::path_t& prefix)
{
    scenix::path_t out = prefix;
    // Example: path /a/x/y with old_length 1 and prefix /a/i gives /a/i/x/y.
    out.insert(out.end(), path.begin() + std::ptrdiff_t(old_length), path.end());
    return out;
}

// The transform parameters that place a direct child of a dissolved group where it was:
// M = inverse(parent world) · child world · inverse(child node's own matrix), as `_srt_`.
bool lifted_placement(const app_manager_t& app, const scenix::matrix_t& parent_inverse, const scenix::path_node_ptr& child,
                      scenix::map_ptr& out)
{
    scenix::matrix_t own;
    if (const auto t = plexo::iptr<scenix::i_transform_t>::query(child->get_node(), scenix::iid_transform))
        own = t->get_matrix();
    scenix::matrix_t own_inverse;
    srt_t srt;
    // Multiplying by the child's own inverse keeps its own matrix from being applied twice. A
    // non-invertible own matrix or a failed SRT decomposition makes the ungroup refuse.
    if (!affine_inverse(own, own_inverse) || !decompose_srt(parent_inverse * child->get_world_matrix() * own_inverse, srt))
        return false;
    out = app.scene_graph->make_params({{sp::_xform_type_, sp::_srt_},
                                        {sp::_translation_, srt.translation},
                                        {sp::_rotation_, srt.rotation},
                                        {sp::_scale_, srt.scale}});
    return true;
}

// The first of "i", "i1", "i2", ... under `parent` that is not taken; taken from now on.
scenix::path_t next_free_branch(const scenix::path_t& parent, std::set<scenix::path_t>& taken)
{
    for (int n = 0;; ++n) {
        // Example: with "i" and "i1" taken, the result is "i2".
        scenix::path_t candidate = scenix::child_path(parent, n == 0 ? plexo::ustring("i") : plexo::ustring("i" + std::to_string(n)));
        if (taken.insert(candidate).second)
            return candidate;
    }
}

} // namespace

plexo::iptr<command::i_command_t> make_delete_command(app_manager_t& app)
{
    if (!assets_selected(app))
        return {};
    const auto& graph = app.scene_graph;
    // Clearing the selection comes before the removal, inside the same multi-command.
    return create_multi_command(&app,
                                {create_selection_command(&app, app.selection, {}, 0),
                                 scenix::create_node_command(graph, scenix::node_command_remove, selected_subtrees(app))},
                                structure_flags);
}

plexo::iptr<command::i_command_t> make_group_command(app_manager_t& app)
{
    if (!assets_selected(app))
        return {};
    // Top-level assets have the empty root path as parent, which has no path node: the
    // parent paths are compared, not their path nodes.
    std::set<scenix::path_t> parents;
    for (const scenix::path_node_ptr& asset : app.selected_assets)
        parents.insert(scenix::parent_path(asset->get_path()));
    if (parents.size() != 1) {
        refuse("Assets can be grouped only if they are siblings in the scene hierarchy.");
        return {};
    }
    for (const scenix::path_node_ptr& asset : app.selected_assets)
        if (answers(asset, scenix::iid_model_asset)) {
            refuse("The selectation contain the main asset, which can't be put in a group.");
            return {};
        }

    const auto& graph = app.scene_graph;
    const scenix::path_t& parent = *parents.begin();
    const scenix::path_node_set_t moved = selected_subtrees(app);
    plexo::ustring key;
    std::string name;
    // Produces both the free path key (prefix "i") and the display name based on "Group" under the
    // common parent.
    make_unique_child_name(graph, parent, "i", "Group", key, name);
    const scenix::path_t group_path = scenix::child_path(parent, key);
    const auto group = scenix::create_asset_group(graph->make_params({{sp::_name_, name}, {sp::_file_path_, std::string()}}),
                                                  scenix::matrix_t{});
    scenix::path_node_set_t grouped{graph->make_path_node(group_path, group)};
    for (const scenix::path_node_ptr& p : moved)
        grouped.insert(graph->make_path_node(rebase(p->get_path(), parent.size(), group_path), p->get_node(), p->get_local_params(),
                                             p->get_transform_params(), p->get_local_material()));
    // The old paths are removed before the rebased ones are added, then the group and all its
    // moved contents become the selection.
    return create_multi_command(&app,
                                {scenix::create_node_command(graph, scenix::node_command_remove, moved),
                                 scenix::create_node_command(graph, scenix::node_command_add, grouped),
                                 create_selection_command(&app, app.selection, grouped, 0)},
                                structure_flags);
}

plexo::iptr<command::i_command_t> make_ungroup_command(app_manager_t& app)
{
    if (!assets_selected(app))
        return {};
    for (const scenix::path_node_ptr& asset : app.selected_assets)
        if (!answers(asset, scenix::iid_asset_group)) {
            refuse("Only asset groups can be ungrouped. Please select only asset groups.");
            return {};
        }

    const auto& graph = app.scene_graph;
    const auto index = graph->get_path_nodes();
    // New names must not meet the paths beside any of the groups.
    std::set<scenix::path_t> taken;
    for (const scenix::path_node_ptr& group : app.selected_assets)
        for (const scenix::path_node_ptr& sibling : scenix::find_siblings(graph, group->get_path(), false))
            taken.insert(sibling->get_path());

    scenix::path_node_set_t removed, lifted;
    for (const scenix::path_node_ptr& group : app.selected_assets) {
        const scenix::path_t& group_path = group->get_path();
        const scenix::path_t parent = scenix::parent_path(group_path);
        scenix::matrix_t parent_world;
        // A top-level group keeps a default-constructed parent matrix; otherwise the parent path
        // node's world matrix is used.
        if (group_path.size() > 1)
            if (const scenix::path_node_ptr holder = index->find(parent))
                parent_world = holder->get_world_matrix();
        scenix::matrix_t parent_inverse;
        // A non-invertible parent matrix makes placeable false, so the first descendant refuses
        // the ungroup.
        bool placeable = affine_inverse(parent_world, parent_inverse);

        scenix::path_node_set_t below;
        scenix::find_descendant_path_nodes(graph, group_path, true, {}, below);
        std::map<scenix::path_t, scenix::path_t> renamed;
        for (const scenix::path_node_ptr& f : below) {
            const scenix::path_t& path = f->get_path();
            scenix::map_ptr placement = f->get_transform_params();
            // Only direct children get a new placement; deeper path nodes keep theirs, which stays
            // relative to their lifted ancestor.
            if (placeable && path.size() == group_path.size() + 1)
                placeable = lifted_placement(app, parent_inverse, f, placement);
            if (!placeable) {
                // Nothing is changed rather than writing a placement that cannot be right.
                refuse("This group can't be ungrouped: its placement or that of one of its assets has no size in some direction.");
                return {};
            }
            // The branch is the path through the direct child, so every descendant of one child
            // shares one new prefix. Example: group /g with /g/a/b maps /g/a to, say, /i3, giving
            // /i3/b.
            const scenix::path_t branch(path.begin(), path.begin() + std::ptrdiff_t(group_path.size() + 1));
            auto it = renamed.find(branch);
            if (it == renamed.end())
                it = renamed.emplace(branch, next_free_branch(parent, taken)).first;
            lifted.insert(graph->make_path_node(rebase(path, branch.size(), it->second), f->get_node(), f->get_local_params(), placement,
                                                f->get_local_material()));
            removed.insert(f);
        }
        removed.insert(group);
    }
    // Removal again comes before addition; the lifted path nodes become the new selection.
    return create_multi_command(&app,
                                {scenix::create_node_command(graph, scenix::node_command_remove, removed),
                                 scenix::create_node_command(graph, scenix::node_command_add, lifted),
                                 create_selection_command(&app, app.selection, lifted, 0)},
                                structure_flags);
}

} // namespace app
