/*
 * Makes a debug snapshot of a caustic tree: create copies the live tree while holding its mutex,
 * and the constructor records each leaf's centre in for_each_leaf order.
 */
#include "guiding/c_tree_obj.h"

#include <mutex>

namespace VORTA_NS::path_guiding {

void c_tree_obj_t::create(const c_tree_t& live, plexo::iptr<vorta::i_object_t>& out)
{
    std::lock_guard lock(live.mutex());
    out = (new c_tree_obj_t(live))->as_object();
}

c_tree_obj_t::c_tree_obj_t(const c_tree_t& live) : m_tree(std::make_shared<const c_tree_t>(live))
{
    m_tree->for_each_leaf(
        [&](const c_tree_node_t*, const math::vec3f& min, const math::vec3f& size) {
            const math::vec3f centre = min + size * 0.5f;
            m_points.push_back({centre.x, centre.y, centre.z});
        },
        m_tree->box().min, m_tree->box().extent());
}

} // namespace VORTA_NS::path_guiding
