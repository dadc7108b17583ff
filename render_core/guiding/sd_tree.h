#pragma once

// The spatial half of the guiding distribution: a binary tree over the scene box whose
// leaves each own the directional distribution of their region. A split halves a node's
// region along its axis (x at the root, then y, z, x, …): child 0 the lower half.
//
// Lookups take no lock; the node layout changes only in refine/subdivide, which the
// owner runs between passes under mutex() (also taken by debug snapshots).

#include "vorta_ns.h"

#include "guiding/d_tree_wrapper.h"
#include "guiding/guiding_box.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace VORTA_NS::path_guiding {

// Every lookup walks the structure fields while workers record into the leaves, so those
// fields come first and the directional distribution starts on a cache line of its own.
struct sd_tree_node_t {
    bool is_leaf = true;
    int axis = 0;
    std::array<std::uint32_t, 2> children{};
    d_tree_wrapper_t d_tree; // meaningful in leaves only
};

class sd_tree_t {
public:
    // One leaf over the scene bounds grown by 1.1 about their centre.
    explicit sd_tree_t(const guiding_box_t& scene_bounds);
    // Copies every node and the box; the copy shares the mutex.
    sd_tree_t(const sd_tree_t&) = default;

    d_tree_wrapper_t* find_leaf(const math::vec3f& p);
    d_tree_wrapper_t* find_leaf(const math::vec3f& p, math::vec3f& voxel_size);
    const d_tree_wrapper_t* find_leaf(const math::vec3f& p) const;

    // Splits every leaf whose building weight exceeds `threshold`, children included, until
    // none does. With max_mb ≥ 0 nothing happens once the tree is that large.
    void refine(std::uint64_t threshold, int max_mb);
    void subdivide(std::uint32_t parent);
    // f once per leaf's wrapper, concurrently for different leaves.
    void for_each_d_tree_wrapper_parallel(const std::function<void(d_tree_wrapper_t*)>& f);

    const guiding_box_t& box() const { return m_box; }
    std::mutex& mutex() const { return *m_mutex; }
    const std::shared_ptr<std::mutex>& shared_mutex() const { return m_mutex; }
    const std::vector<sd_tree_node_t>& nodes() const { return m_nodes; }
    std::size_t approximate_memory() const;

private:
    std::uint32_t leaf_index(const math::vec3f& p, math::vec3f* voxel_size) const;

    std::vector<sd_tree_node_t> m_nodes;
    guiding_box_t m_box;
    std::shared_ptr<std::mutex> m_mutex;
};

} // namespace VORTA_NS::path_guiding
