/*
 * Generates the scatter dialog's instances on a surfaces graph. The constructor prepares
 * area-weighted surface samplers, a ray intersector and the surfaces' box. It also makes, without
 * adding, a uniquely named "Scatter Group" asset group under the root, and it saves the selection.
 * Each regenerate makes points, either random samples weighted by area or a downward grid of rays.
 * For each point it picks a loaded asset by proportion and places an instance of it in the group.
 * It returns one command that swaps the previous result for the new one. Once that command has
 * run, the caller must hand the result to accept, because m_created is what the next regeneration
 * removes and what closing_command keeps or drops.
 */
#include "app/core/scatter/scatter_generation.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/selection_command.h"
#include "app/core/document/param_access.h"
#include "app/core/document/unique_child_name.h"
#include "app/core/geometry/scene_bounds.h"
#include "app/core/scatter/scatter_placement.h"
#include "app/core/scatter/scatter_settings.h"
#include "app/core/text/utf8_text.h"

#include "sampling/regular_distribution_1d.h"

#include "scenix/asset.h"
#include "scenix/commands.h"
#include "scenix/ids.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace app {

namespace sp = scenix::params;
using scenix::math::vec3f;

namespace {

// Every regeneration and the closing command lock the renderer, show the busy cursor,
// dirty the selection mask, resume and refresh the editor, outliner and selection manager.
constexpr int scatter_command_flags = 0x1633;

using distribution_1d = VORTA_NS::regular_distribution_1d;

// A view of count() + 1 cumulative values from the distribution, the form choose_weighted expects
// for count() choices.
std::span<const float> table_of(const distribution_1d& d)
{
    return {d.cdf(), std::size_t(d.count()) + 1};
}

vec3f vec3_of(const scenix::math::vec4f& v)
{
    return {v[0], v[1], v[2]};
}

// `entry` points into the caller's entries vector and is valid only while that vector lives;
// regenerate uses it within one call.
struct loaded_entry_t {
    scenix::loaded_asset_t asset;
    std::string stem;
    scenix::box_t box;
    const plexo::any_map* entry;
};

// Box of every geometry instance anywhere in the asset's graph; compute_instance_placement uses it
// to size and place each copy.
scenix::box_t asset_box(const scenix::loaded_asset_t& asset)
{
    scenix::path_node_set_t instances;
    scenix::find_descendant_path_nodes(asset.graph, asset.graph->get_root_path(), true,
                                       [](const scenix::path_node_ptr& place) {
                                           return bool(plexo::iptr<plexo::i_unknown_t>::query(place->get_node(),
                                                                                              scenix::iid_geometry_instance));
                                       },
                                       instances);
    scenix::box_t box;
    compute_bounds_of_nodes(instances, false, -1, box);
    return box;
}

// Entries without a file path, or whose asset fails to load, are skipped, so a position in the
// result need not match the same position in `entries`.
std::vector<loaded_entry_t> load_entries(app_manager_t* application, const std::vector<plexo::any_map>& entries)
{
    std::vector<loaded_entry_t> loaded;
    for (const plexo::any_map& entry : entries) {
        std::string file;
        try_get_param(entry, sp::_file_path_, file);
        if (file.empty())
            continue;
        // The stored bytes name the file as they are; the instances' names are text.
        const std::filesystem::path path(file);
        scenix::loaded_asset_t asset = application->asset_manager->load(path);
        if (!asset || !asset.graph)
            continue;
        // The file stem, decoded as UTF-8 with invalid bytes replaced, prefixes each instance's
        // display name.
        loaded.push_back({asset, to_utf8(decode_utf8_lossy(path.stem().native())), asset_box(asset), &entry});
    }
    return loaded;
}

// The instance's copies of the asset's content (paths of three names or more), placed
// below `instance` instead of the asset's own place.
void add_content_copies(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::loaded_asset_t& asset, const scenix::path_t& instance,
                        scenix::path_node_set_t& out)
{
    for (const auto& place : *asset.graph->get_path_nodes()) {
        const scenix::path_t& path = place->get_path();
        // Paths of fewer than three names are the root and the asset's own place. Example: [root,
        // asset, mesh, inst] is copied as instance + [mesh, inst]. Cameras and nodes marked
        // skip_on_placement are left out.
        if (path.size() < 3 || place->is_camera() || place->get_node()->skip_on_placement() != 0)
            continue;
        if (plexo::iptr<plexo::i_unknown_t>::query(place->get_node(), scenix::iid_camera))
            continue;
        scenix::path_t copied = instance;
        copied.insert(copied.end(), path.begin() + 2, path.end());
        out.insert(graph->make_path_node(copied, place->get_node(), place->get_local_params(), place->get_transform_params(),
                                         place->get_local_material()));
    }
}

// Only a non-null path node whose node is a geometry instance counts.
bool is_surface(const scenix::path_node_ptr& place)
{
    return place && plexo::iptr<plexo::i_unknown_t>::query(place->get_node(), scenix::iid_geometry_instance);
}

} // namespace

struct scatter_generation_t::distribution_t {
    distribution_1d weights;
};

// n = size − 1 choices. lower_bound finds the first cumulative value at or above u, and the choice
// is the one just before it. Example: {0, 0.25, 1} with u = 0.5 gives first index 2, so choice 1;
// u = 0 gives −1, clamped to 0; u past the end is clamped to 1. A table of fewer than two values
// gives −1.
int choose_weighted(std::span<const float> cumulative, double u)
{
    const int n = int(cumulative.size()) - 1;
    if (n <= 0)
        return -1;
    const float f = float(u);
    const auto first = std::lower_bound(cumulative.begin(), cumulative.end(), f);
    const int j = int(first - cumulative.begin()) - 1;
    return std::clamp(j, 0, n - 1);
}

scatter_generation_t::scatter_generation_t(app_manager_t* application, const plexo::iptr<scenix::i_scenix_t>& surfaces)
    : m_app(application), m_surfaces(surfaces)
{
    // Weights and samplers are pushed together, so weight i belongs to m_samplers[i]. Instances
    // whose geometry cannot be sampled, or gives no sampler, get no weight.
    std::vector<float> weights;
    if (m_surfaces) {
        for (const auto& place : *m_surfaces->get_path_nodes()) {
            const auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(place->get_node(), scenix::iid_geometry_instance);
            if (!instance)
                continue;
            const auto samplable =
                plexo::iptr<scenix::i_surface_samplable_t>::query(instance->get_geometry(), scenix::iid_surface_samplable);
            if (!samplable)
                continue;
            auto sampler = samplable->make_sampler(place->get_world_matrix());
            if (!sampler)
                continue;
            weights.push_back(sampler->area());
            m_samplers.push_back(std::move(sampler));
        }
        // The intersector and the box exist only with a surfaces graph; without one, cast_grid
        // returns no points.
        m_intersector = std::make_shared<intersector_t>(m_surfaces, m_app->device);
        compute_bounds_of_children(*m_surfaces->get_path_nodes(), false, -1, m_surfaces_box);
    }
    // Built even from empty weights; sample_random checks m_samplers before indexing.
    m_surface_distribution = std::make_unique<distribution_t>(distribution_t{distribution_1d(weights)});

    const auto& graph = m_app->scene_graph;
    plexo::ustring id;
    std::string name;
    // A unique id starting with "i", and a unique display name, under the document's root.
    make_unique_child_name(graph, graph->get_root_path(), plexo::ustring("i"), "Scatter Group", id, name);
    scenix::path_t path = graph->get_root_path();
    path.push_back(id);
    m_group = graph->make_path_node(path, scenix::create_asset_group(graph->make_params({{sp::_name_, name}}), scenix::matrix_t{}));
    // The selection saved here is what closing_command restores or records against.
    m_saved_selection = m_app->selection;
}

scatter_generation_t::~scatter_generation_t() = default;

void scatter_generation_t::sample_random(int count, std::mt19937& generator, std::vector<scatter_point_t>& out) const
{
    // Without a surface to sample there is nothing to index: no points.
    if (m_samplers.empty())
        return;
    for (int k = 0; k < count; ++k) {
        // Four canonical draws per point, in a fixed order: surface, then u1, u2, u3. The sampler
        // takes u3 first and (u2, u1) after. Changing this order changes every point for a given
        // seed.
        const int surface = choose_weighted(table_of(m_surface_distribution->weights), next_canonical(generator));
        const float u1 = float(next_canonical(generator));
        const float u2 = float(next_canonical(generator));
        const float u3 = float(next_canonical(generator));
        const scenix::surface_sample_t sample = m_samplers[std::size_t(surface)]->sample(u3, scenix::math::vec2f(u2, u1));
        out.push_back({vec3_of(sample.position), vec3_of(sample.normal)});
    }
}

void scatter_generation_t::cast_grid(int count, std::vector<scatter_point_t>& out)
{
    const vec3f lo = m_surfaces_box.min, hi = m_surfaces_box.max;
    const float ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
    // The box needs positive x and y extents, while a flat surface with zero z extent still works.
    // A count of 0 or less gives no rays.
    if (!(ex > 0.f && ey > 0.f) || !m_intersector || count <= 0)
        return;
    const float aspect = ey / ex;
    // At least one column and one row: a thin strip still gets rays.
    const int columns = std::max(1, int(std::roundf(std::sqrt(float(count) / aspect))));
    const int rows = std::max(1, int(std::roundf(float(columns) * aspect)));
    const float cell_x = ex / float(columns), cell_y = ey / float(rows);
    const float x0 = lo[0] + cell_x * 0.5f, y0 = lo[1] + cell_y * 0.5f;
    // Rays start above the box's top by its largest extent and point down −z, so every ray begins
    // outside the surfaces.
    const float z_start = hi[2] + std::max({ez, ey, ex});
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            vorta::ray ray;
            ray.origin = {x0 + float(i) * cell_x, y0 + float(j) * cell_y, z_start};
            ray.direction = {0.f, 0.f, -1.f};
            ray.tnear = 0.f;
            ray.tfar = inf;
            ray.time = 0.f;
            ray.mask = 2;
            vorta::hit_t hit;
            hit.position = {0.f, 0.f, 0.f};
            hit.normal = {0.f, 0.f, 1.f};
            hit.t = inf;
            m_intersector->intersect(ray, hit);
            // The render scene also answers for the surfaces graph's environment light; a
            // point must lie on one of the surfaces.
            if (hit.t == inf || !is_surface(hit.node))
                continue;
            // The hit lies t below the origin along −z, so only z changes.
            out.push_back({vec3f(ray.origin[0], ray.origin[1], ray.origin[2] - hit.t), vec3f(hit.normal[0], hit.normal[1], hit.normal[2])});
        }
    }
}

std::vector<scatter_point_t> scatter_generation_t::scatter_points(const plexo::ustring& distribution, int count, std::mt19937& generator)
{
    std::vector<scatter_point_t> points;
    // Any other distribution value gives no points.
    if (distribution == scatter_random)
        sample_random(count, generator, points);
    else if (distribution == scatter_projected_grid_pos_z)
        cast_grid(count, points);
    return points;
}

scatter_generation_t::regeneration_t scatter_generation_t::regenerate(const plexo::any_map& params)
{
    const auto& graph = m_app->scene_graph;
    std::vector<plexo::iptr<command::i_command_t>> commands;
    // The previous result is removed in the same command that adds the new one, so undo and redo
    // treat a regeneration as one swap.
    if (!m_created.empty())
        commands.push_back(scenix::create_node_command(graph, scenix::node_command_remove, m_created));

    regeneration_t result;
    static const std::vector<plexo::any_map> no_entries;
    const auto* entries = find_param<std::vector<plexo::any_map>>(params, sp::_assets_);
    const std::vector<loaded_entry_t> loaded = load_entries(m_app, entries ? *entries : no_entries);
    if (!loaded.empty()) {
        // The group is added only when an asset loaded; the instances sit under its path.
        result.nodes.insert(m_group);
        std::vector<float> weights;
        for (const loaded_entry_t& asset : loaded) {
            // An entry without a proportion weighs 1.
            float proportion = 1.f;
            try_get_param(*asset.entry, sp::_proportion_, proportion);
            weights.push_back(proportion);
        }
        const distribution_1d asset_distribution(weights);
        // Defaults when the parameters lack a key: one instance and a seed of 17.
        int count = 1, seed = 17;
        plexo::ustring distribution;
        try_get_param(params, sp::_instance_count_, count);
        try_get_param(params, sp::_random_seed_, seed);
        try_get_param(params, sp::_distribution_, distribution);
        // The same seed and parameters repeat the same points, asset choices and placements,
        // because one generator feeds all three in that order.
        std::mt19937 generator{static_cast<std::uint32_t>(seed)};
        const std::vector<scatter_point_t> points = scatter_points(distribution, count, generator);

        for (std::size_t k = 0; k < points.size(); ++k) {
            // loaded is not empty here, so the table has at least two values and choose_weighted
            // never returns −1.
            const loaded_entry_t& asset = loaded[std::size_t(choose_weighted(table_of(asset_distribution), next_canonical(generator)))];
            plexo::any_map placement;
            compute_instance_placement(generator, asset.box.min, asset.box.max, points[k].position, points[k].normal, *asset.entry,
                                       placement);
            scenix::path_t path = m_group->get_path();
            // Paths are "i<k>" under the group; the display name is "<stem>-<k>".
            path.emplace_back("i" + std::to_string(k));
            const auto instance = graph->make_path_node(path, asset.asset.node, graph->make_params({{sp::_name_, asset.stem + "-" + std::to_string(k)}}),
                                                        graph->make_params(std::move(placement)), nullptr);
            result.nodes.insert(instance);
            add_content_copies(graph, asset.asset, path, result.nodes);
        }
        commands.push_back(scenix::create_node_command(graph, scenix::node_command_add, result.nodes));
        // The selection is cleared alongside the new nodes.
        commands.push_back(create_selection_command(m_app, m_app->selection, {}, 0));
    }
    // Without a loadable asset the group is not added, so the scatter names nothing the
    // scene does not hold.
    if (!commands.empty())
        result.command = create_multi_command(m_app, commands, scatter_command_flags);
    return result;
}

void scatter_generation_t::accept(regeneration_t&& done)
{
    // This must follow the run of the command from regenerate, so that m_created matches what is
    // in the scene.
    m_created = std::move(done.nodes);
}

plexo::iptr<command::i_command_t> scatter_generation_t::closing_command(bool keep) const
{
    const auto& graph = m_app->scene_graph;
    std::vector<plexo::iptr<command::i_command_t>> commands;
    if (!m_created.empty())
        commands.push_back(scenix::create_node_command(graph, keep ? scenix::node_command_add : scenix::node_command_remove, m_created));
    if (m_saved_selection != m_app->selection) {
        if (keep)
            commands.push_back(create_selection_command(m_app, m_saved_selection, {}, 0));
        else
            commands.push_back(create_selection_command(m_app, {}, m_saved_selection, 0));
    }
    // Unlike hair_closing_command, this gives null when nothing was created and the selection is
    // unchanged.
    if (commands.empty())
        return {};
    return create_multi_command(m_app, commands, scatter_command_flags);
}

} // namespace app
