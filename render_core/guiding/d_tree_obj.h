#pragma once

// The debug view of one leaf of an SD-tree snapshot; keeps the snapshot alive.

#include "vorta_ns.h"

#include "guiding/debug_object.h"
#include "guiding/sd_tree.h"

#include "render_api/i_guiding_trees.h"

#include <memory>

namespace VORTA_NS::path_guiding {

class d_tree_obj_t final : public debug_object_t<d_tree_obj_t, vorta::i_d_tree_t> {
public:
    static const plexo::guid_t& interface_id() { return vorta::iid_d_tree; }
    // A new object over `leaf` of `owner`, as its i_d_tree_t face with one reference.
    static plexo::iptr<vorta::i_d_tree_t> create(std::shared_ptr<const sd_tree_t> owner, const d_tree_wrapper_t* leaf);

    float get_sum() const override { return m_d_tree->sum(); }
    float get_weight() const override { return m_d_tree->statistical_weight(); }
    float get_mean() const override { return m_d_tree->mean(); }
    float get_sampling_fraction() const override { return m_d_tree->sampling_fraction(); }
    boost::shared_ptr<gilext::any_image_t> render_image() const override;
    bool is_same(const plexo::iptr<vorta::i_d_tree_t>& other) const override;

private:
    friend class debug_object_t<d_tree_obj_t, vorta::i_d_tree_t>;
    d_tree_obj_t(std::shared_ptr<const sd_tree_t> owner, const d_tree_wrapper_t* leaf)
        : m_owner(std::move(owner)), m_d_tree(leaf)
    {
    }
    ~d_tree_obj_t() override = default;

    std::shared_ptr<const sd_tree_t> m_owner;
    const d_tree_wrapper_t* m_d_tree;
};

} // namespace VORTA_NS::path_guiding
