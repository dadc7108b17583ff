/*
 * Merges world boxes of geometry instances taken from a path-node range. instance_bounds() filters
 * each node in turn: it must be an instance, it must be visible and active unless that check is
 * ignored, it must have a geometry, that geometry's mask must share a bit with the requested one,
 * and its local box must not be empty. The node's world matrix then maps the local box through
 * transformed_bounds(). bounds_of() starts from the empty box and folds each box in with
 * merge_lanes(). The two public entry points differ only in the range type they accept.
 */
#include "app/core/geometry/scene_bounds.h"

#include "app/core/document/param_access.h"

#include "scenix/ids.h"
#include "scenix/node.h"
#include "scenix/params.h"

#include <algorithm>
#include <limits>

namespace app {

namespace {

constexpr int lanes = scenix::math::vec3f::lanes;

scenix::box_t empty_box() noexcept
{
    scenix::box_t b;
    for (int i = 0; i < lanes; ++i) {
        // Infinite extremes make this the neutral element of merge_lanes(): merging any box into
        // it yields that box.
        b.min[i] = std::numeric_limits<float>::infinity();
        b.max[i] = -std::numeric_limits<float>::infinity();
    }
    return b;
}

void merge_lanes(scenix::box_t& into, const scenix::box_t& b) noexcept
{
    for (int i = 0; i < lanes; ++i) {
        into.min[i] = std::min(into.min[i], b.min[i]);
        into.max[i] = std::max(into.max[i], b.max[i]);
    }
}

bool is_inverted(const scenix::box_t& b) noexcept
{
    // Only the three spatial lanes are compared; the empty box counts as inverted.
    return b.min[0] > b.max[0] || b.min[1] > b.max[1] || b.min[2] > b.max[2];
}

// The world box of one path node when it is a geometry instance that counts.
bool instance_bounds(const scenix::path_node_ptr& place, bool ignore_visibility, int geometry_mask, scenix::box_t& out)
{
    if (!place || !place->get_node())
        return false;
    // Nodes that are not geometry instances are skipped.
    const auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(place->get_node(), scenix::iid_geometry_instance);
    if (!instance)
        return false;
    if (!ignore_visibility) {
        bool visible = true, active = true;
        const scenix::map_ptr params = place->get_params();
        // A missing parameter leaves its default of true, so only an explicit false hides a node.
        try_get_param(params, scenix::params::_visible_, visible);
        try_get_param(params, scenix::params::_active_, active);
        if (!visible || !active)
            return false;
    }
    // Without a geometry there is neither a mask nor a box to take.
    const plexo::iptr<scenix::i_geometry_t> geometry = instance->get_geometry();
    if (!geometry)
        return false;
    // A geometry without `_geometry_mask_` keeps -1, all bits, and so matches any nonzero request.
    int mask = -1;
    try_get_param(scenix::node_params(plexo::iptr<plexo::i_unknown_t>(geometry)), scenix::params::_geometry_mask_, mask);
    // Example: geometry_mask 1 against a geometry mask of 2 shares no bit, so the instance is
    // excluded.
    if ((geometry_mask & mask) == 0)
        return false;
    const scenix::box_t local = geometry->get_bounds();
    // An empty local box is dropped here, so it adds nothing to the merge.
    if (is_inverted(local))
        return false;
    out = transformed_bounds(place->get_world_matrix(), local);
    return true;
}

template <class Range>
void bounds_of(const Range& nodes, bool ignore_visibility, int geometry_mask, scenix::box_t& out)
{
    // When no node passes the filters, `out` stays the empty box.
    out = empty_box();
    scenix::box_t b;
    for (const scenix::path_node_ptr& place : nodes)
        if (instance_bounds(place, ignore_visibility, geometry_mask, b))
            merge_lanes(out, b);
}

} // namespace

scenix::box_t transformed_bounds(const scenix::matrix_t& world, const scenix::box_t& box) noexcept
{
    scenix::box_t result = empty_box();
    // Bits 0, 1 and 2 of `corner` choose max or min for x, y and z; for example, corner 5 is (max
    // x, min y, max z).
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1) ? box.max[0] : box.min[0];
        const float y = (corner & 2) ? box.max[1] : box.min[1];
        const float z = (corner & 4) ? box.max[2] : box.min[2];
        for (int i = 0; i < lanes; ++i) {
            // Point = x·column 0 + y·column 1 + z·column 2 + column 3. Identity axes with
            // translation (1,0,0) shift the box by 1 in x.
            const float p = x * world.c[0][i] + y * world.c[1][i] + z * world.c[2][i] + world.c[3][i];
            result.min[i] = std::min(result.min[i], p);
            result.max[i] = std::max(result.max[i], p);
        }
    }
    return result;
}

void compute_bounds_of_children(const scenix::path_index_t& nodes, bool ignore_visibility, int geometry_mask, scenix::box_t& out)
{
    bounds_of(nodes, ignore_visibility, geometry_mask, out);
}

void compute_bounds_of_nodes(const scenix::path_node_set_t& nodes, bool ignore_visibility, int geometry_mask, scenix::box_t& out)
{
    bounds_of(nodes, ignore_visibility, geometry_mask, out);
}

} // namespace app
