#pragma once

// The live scatter: instances of library assets placed on points of a surfaces graph
// (see asset_from_geometry.h), gathered in one group under the document's root. Every
// regeneration throws the previous scatter away and builds the whole scatter again from
// the settings and the seed, so the same settings and seed always give the same scene.
// The object only builds commands; its owner runs them and reports back, so a command
// the main window declines leaves the scatter as it was.

#include "app/core/geometry/intersector.h"

#include "plexo/any_map.h"

#include "scenix/node.h"
#include "scenix/path_node.h"
#include "scenix/scenix.h"

#include "undo/interfaces.h"

#include <memory>
#include <random>
#include <span>
#include <vector>

namespace app {

class app_manager_t;

struct scatter_point_t {
    scenix::math::vec3f position; // world space
    scenix::math::vec3f normal;
};

// The first index j of a distribution's cumulative table (n + 1 values, 0 first) with
// cumulative[j] >= u as float, minus one, kept in 0 … n − 1: an entry of weight 0 is not
// chosen, all-zero weights choose the last entry. -1 for an empty table.
int choose_weighted(std::span<const float> cumulative, double u);

class scatter_generation_t {
public:
    // Samplers of the surfaces graph's samplable geometry (in index order, weighted by
    // area), the picking intersector over it, its visible box, the group's path node (not
    // added yet) and a copy of the application's selection. Throws what the device throws.
    scatter_generation_t(app_manager_t* application, const plexo::iptr<scenix::i_scenix_t>& surfaces);
    ~scatter_generation_t();
    scatter_generation_t(const scatter_generation_t&) = delete;
    scatter_generation_t& operator=(const scatter_generation_t&) = delete;

    // The points of a distribution for `count` instances. Random draws 4 numbers per
    // point and always gives `count` points unless there is nothing to sample; the
    // projected grid draws none and gives one point per ray that hits.
    std::vector<scatter_point_t> scatter_points(const plexo::ustring& distribution, int count, std::mt19937& generator);

    struct regeneration_t {
        plexo::iptr<command::i_command_t> command; // null: nothing to run
        scenix::path_node_set_t nodes;             // the scatter once the command ran
    };
    // The command that replaces the current scatter by the one `params` describe
    // (unrecorded, flags 0x1633). Changes nothing here: pass the result to accept() once
    // the command ran.
    regeneration_t regenerate(const plexo::any_map& params);
    void accept(regeneration_t&& done);

    // The command that closes the dialog: with `keep`, the add of the current scatter (and
    // the selection change) to record; else the removal and the old selection to run.
    // Null when there is nothing to do.
    plexo::iptr<command::i_command_t> closing_command(bool keep) const;

    const scenix::path_node_set_t& created_nodes() const { return m_created; }
    const scenix::path_node_ptr& group_node() const { return m_group; }
    const scenix::path_node_set_t& saved_selection() const { return m_saved_selection; }
    std::size_t sampler_count() const { return m_samplers.size(); }

private:
    void sample_random(int count, std::mt19937& generator, std::vector<scatter_point_t>& out) const;
    void cast_grid(int count, std::vector<scatter_point_t>& out);

    app_manager_t* m_app;
    plexo::iptr<scenix::i_scenix_t> m_surfaces;
    std::vector<std::shared_ptr<scenix::surface_sampler_t>> m_samplers;
    struct distribution_t; // the surfaces' weights, as the render core's distribution
    std::unique_ptr<distribution_t> m_surface_distribution;
    std::shared_ptr<intersector_t> m_intersector;
    scenix::box_t m_surfaces_box;
    scenix::path_node_ptr m_group;
    scenix::path_node_set_t m_created;
    scenix::path_node_set_t m_saved_selection;
};

} // namespace app
