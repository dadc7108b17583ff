/*
 * Builds a debug snapshot of the SD-tree. create copies the live tree under its mutex. The
 * constructor walks the copy depth first, child 0 before child 1, and fills parallel arrays with
 * each leaf's box, centre, sampling fraction and wrapper pointer. D-tree objects are created with
 * the shared copy and a wrapper inside it.
 */
#include "guiding/sd_tree_obj.h"

#include "guiding/d_tree_obj.h"

#include <mutex>

namespace VORTA_NS::path_guiding {

namespace {

vorta::math::vec<float, 3> to_public(const math::vec3f& v) { return {v.x, v.y, v.z}; }

} // namespace

void sd_tree_obj_t::create(const sd_tree_t& live, plexo::iptr<vorta::i_object_t>& out)
{
    std::lock_guard lock(live.mutex());
    out = (new sd_tree_obj_t(live))->as_object();
}

sd_tree_obj_t::sd_tree_obj_t(const sd_tree_t& live) : m_tree(std::make_shared<const sd_tree_t>(live))
{
    struct entry_t {
        std::uint32_t node;
        math::vec3f min, size;
    };
    const auto& nodes = m_tree->nodes();
    // Nodes store no bounds, so each stack entry carries its region, halved along the node's axis
    // on the way down.
    std::vector<entry_t> stack{{0u, m_tree->box().min, m_tree->box().extent()}};
    while (!stack.empty()) {
        const entry_t e = stack.back();
        stack.pop_back();
        const sd_tree_node_t& n = nodes[e.node];
        if (n.is_leaf) {
            m_leaf_boxes.push_back({to_public(e.min), to_public(e.min + e.size)});
            m_leaf_trees.push_back(&n.d_tree);
            m_leaf_centers.push_back(to_public(e.min + e.size * 0.5f));
            m_leaf_fractions.push_back(n.d_tree.sampling_fraction());
            continue;
        }
        math::vec3f size = e.size;
        size[n.axis] *= 0.5f;
        math::vec3f upper = e.min;
        upper[n.axis] += size[n.axis];
        stack.push_back({n.children[1], upper, size}); // popped after child 0
        stack.push_back({n.children[0], e.min, size});
    }
}

boost::shared_ptr<gilext::any_image_t> sd_tree_obj_t::get_leaf_image(std::uint64_t i) const
{
    return get_d_tree(i)->render_image();
}

plexo::iptr<vorta::i_d_tree_t> sd_tree_obj_t::find_d_tree(const vorta::math::vec<float, 3>& position) const
{
    // The lookup runs on the copy, not on the live tree.
    return d_tree_obj_t::create(m_tree, m_tree->find_leaf(math::vec3f(position[0], position[1], position[2])));
}

plexo::iptr<vorta::i_d_tree_t> sd_tree_obj_t::get_d_tree(std::uint64_t i) const
{
    // i counts leaves in the constructor's traversal order, the same order as the leaf boxes,
    // centres and fractions.
    return d_tree_obj_t::create(m_tree, m_leaf_trees[i]);
}

} // namespace VORTA_NS::path_guiding
