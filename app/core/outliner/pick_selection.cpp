/*
 * Turns a picked path node into selected path nodes, adding them to the caller's set. A plain pick
 * adds the node itself, and alt adds everything under its nearest enclosing asset. Shift calls the
 * caller's question with the chain of ancestors that have path nodes, then adds what the answer
 * chooses: the enclosing asset, the instances sharing the material, or one ancestor's subtree.
 */
#include "app/core/outliner/pick_selection.h"

#include "app/core/document/param_access.h"

#include "scenix/ids.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

namespace app {

namespace {

bool answers(const scenix::path_node_ptr& place, const plexo::guid_t& iid)
{
    return place && place->get_node() && plexo::iptr<plexo::i_unknown_t>::query(place->get_node(), iid);
}

} // namespace

void select_enclosing_asset(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& path, scenix::path_node_set_t& selection)
{
    const auto index = graph->get_path_nodes();
    // Walks from the path itself up to its shortest prefix, so the nearest asset wins: for [a, b,
    // c] it tries [a, b, c], then [a, b], then [a]. The empty path is never tried, and nothing is
    // added when no prefix is an asset.
    for (scenix::path_t p = path; !p.empty(); p.pop_back()) {
        const scenix::path_node_ptr place = index->find(p);
        if (answers(place, scenix::iid_asset)) {
            scenix::find_descendant_path_nodes(graph, p, false, {}, selection);
            return;
        }
    }
}

void select_same_material(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& picked,
                          scenix::path_node_set_t& selection)
{
    // Only geometry instances have a material to compare; any other pick adds nothing.
    if (!answers(picked, scenix::iid_geometry_instance))
        return;
    // Material maps are interned: one material is one map object.
    const scenix::map_ptr material = picked->get_material();
    if (!material)
        return;
    for (const scenix::path_node_ptr& place : *graph->get_path_nodes())
        if (answers(place, scenix::iid_geometry_instance) && place->get_material().get() == material.get())
            selection.insert(place);
}

std::vector<pick_group_t> pick_groups(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& path)
{
    const auto index = graph->get_path_nodes();
    std::vector<pick_group_t> groups;
    // Starts at length 1, so the groups run from the outermost ancestor down to the picked node
    // itself. Prefixes without a path node are left out, so a group's index need not equal its
    // path depth.
    for (std::size_t n = 1; n <= path.size(); ++n) {
        scenix::path_t prefix(path.begin(), path.begin() + std::ptrdiff_t(n));
        const scenix::path_node_ptr place = index->find(prefix);
        if (!place)
            continue;
        std::string label;
        // A missing name, or one that is not text, leaves an empty label.
        try_get_param(place->get_params(), scenix::params::_name_, label);
        groups.push_back({label, std::move(prefix)});
    }
    return groups;
}

void select_picked(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& picked, bool shift, bool alt,
                   const pick_question_t& ask, scenix::path_node_set_t& selection)
{
    if (!picked)
        return;
    // Without shift no question is asked; alt alone selects the enclosing asset.
    if (!shift) {
        if (alt)
            select_enclosing_asset(graph, picked->get_path(), selection);
        else
            selection.insert(picked);
        return;
    }
    const std::vector<pick_group_t> groups = pick_groups(graph, picked->get_path());
    const pick_answer_t answer = ask ? ask(groups) : pick_answer_t{};
    switch (answer.kind) {
    case pick_answer_t::asset:
        select_enclosing_asset(graph, picked->get_path(), selection);
        break;
    case pick_answer_t::same_material:
        select_same_material(graph, picked, selection);
        break;
    case pick_answer_t::group:
        // The empty path's descendants would be the whole scene: only a real entry counts.
        if (answer.group_index < groups.size())
            scenix::find_descendant_path_nodes(graph, groups[answer.group_index].path, false, {}, selection);
        break;
    case pick_answer_t::none:
        break;
    }
}

} // namespace app
