#pragma once

// The light BVH: four-wide inner nodes over the emitters' clustering summaries, leaf runs
// of four emitter slots, and for every emitter the trail from the root to its leaf and its
// slot in the leaf run, so that the probability of choosing it can be recomputed.

#include "vorta_ns.h"

#include "lights/bvh_helpers.h"
#include "lights/emission_info.h"
#include "lights/light_bvh_node.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VORTA_NS {

// Per emitter index: the trail of the leaf that holds the emitter and its slot in the run.
using light_trail_table_t = std::vector<light_placement_t>;

template <class Node>
struct bvh {
    std::vector<Node> nodes; // child references index it; node 0 is the root
    light_trail_table_t trails;
    std::uint32_t root = make_leaf_reference(0, 0);
    emission_info_t root_info; // the summary of all emitters
};

using light_bvh_t = bvh<light_bvh_node_t>;

// Builds the light BVH over the emitters (emitter index = position in `infos`) with the
// surface area orientation heuristic on the oneTBB workers, and fills `slots` with the leaf
// slot list: four entries per leaf record, emitter indices or 0xFFFFFFFF for an empty lane.
// A power that is not a positive number counts as 0. Throws std::length_error when the
// tree would need more leaf records than a child reference can name; allocation failures
// propagate.
std::shared_ptr<light_bvh_t> build_light_sampler(const std::vector<emission_info_t>& infos,
                                                 std::vector<unsigned>& slots);

// How many steps below the root a trail records in full; the builder never goes deeper.
constexpr int light_bvh_max_depth = light_trail_t::max_steps;

} // namespace VORTA_NS
