#pragma once

// The debug snapshot of a C-tree: a copy of the tree and the centres of its leaves, depth
// first, lower half before upper half.

#include "vorta_ns.h"

#include "guiding/c_tree.h"
#include "guiding/debug_object.h"

#include "render_api/i_guiding_trees.h"

#include <memory>
#include <vector>

namespace VORTA_NS::path_guiding {

class c_tree_obj_t final : public debug_object_t<c_tree_obj_t, vorta::i_c_tree_t> {
public:
    static const plexo::guid_t& interface_id() { return vorta::iid_c_tree; }
    // A snapshot of `live`, copied under its mutex, into out (which lets go of what it held).
    static void create(const c_tree_t& live, plexo::iptr<vorta::i_object_t>& out);

    const std::vector<vorta::math::vec<float, 3>>& get_points() const override { return m_points; }

private:
    friend class debug_object_t<c_tree_obj_t, vorta::i_c_tree_t>;
    explicit c_tree_obj_t(const c_tree_t& live);
    ~c_tree_obj_t() override = default;

    std::shared_ptr<const c_tree_t> m_tree;
    std::vector<vorta::math::vec<float, 3>> m_points;
};

} // namespace VORTA_NS::path_guiding
