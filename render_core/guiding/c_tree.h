#pragma once

// The caustic tree: a binary tree over the scene box counting where camera paths saw a
// chain of smooth vertices lead to a light after a rough one. Caustic light paths are
// aimed at its leaves in proportion to their counts.
//
// count_hit is lock-free; refine and build change the layout and run between passes under
// mutex() (also taken by debug snapshots).

#include "vorta_ns.h"

#include "guiding/guiding_box.h"
#include "sampling/regular_distribution_1d.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace VORTA_NS::path_guiding {

struct c_tree_node_t {
    float count = 0; // atomic adds
    bool is_leaf = true;
    int axis = 0;
    std::array<std::uint32_t, 2> children{};
};

struct c_tree_leaf_t {
    math::vec3f size;
    math::vec3f min;
    int index = 0;
};

class c_tree_t {
public:
    explicit c_tree_t(const guiding_box_t& scene_bounds);
    // Copies counts, nodes, box, leaves and distribution; the copy shares the mutex. The
    // counts are read atomically, so that a snapshot may be taken (under the mutex) while
    // workers count hits.
    c_tree_t(const c_tree_t& o);

    // One more hit in the leaf containing p.
    void count_hit(const math::vec3f& p);
    // Splits every leaf holding more than `fraction` of all hits (children included, each
    // with half the count). With max_mb ≥ 0 nothing happens once the tree is that large.
    void refine(float fraction, int max_mb);
    void for_each_leaf(
        const std::function<void(const c_tree_node_t*, const math::vec3f& min, const math::vec3f& size)>& f,
        const math::vec3f& root_min, const math::vec3f& root_size) const;
    // Rebuilds the leaf list and the leaf distribution from the counts (takes the mutex).
    void build();

    struct leaf_choice_t {
        int leaf;
        float density; // count · (the leaf's probability): the cell's density over [0, 1)
    };
    // The leaf whose cumulative interval holds u (a value on an interval's upper end falls
    // in that interval).
    leaf_choice_t choose_leaf(float u) const;

    float total() const;
    const guiding_box_t& box() const { return m_box; }
    std::mutex& mutex() const { return *m_mutex; }
    const std::shared_ptr<std::mutex>& shared_mutex() const { return m_mutex; }
    const std::vector<c_tree_node_t>& nodes() const { return m_nodes; }
    const std::vector<c_tree_leaf_t>& leaves() const { return m_leaves; }
    const regular_distribution_1d& distribution() const { return m_distribution; }

private:
    float m_total = 0;
    std::vector<c_tree_node_t> m_nodes;
    guiding_box_t m_box;
    std::shared_ptr<std::mutex> m_mutex;
    std::vector<c_tree_leaf_t> m_leaves;
    regular_distribution_1d m_distribution;
};

} // namespace VORTA_NS::path_guiding
