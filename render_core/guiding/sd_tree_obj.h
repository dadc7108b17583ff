#pragma once

// The debug snapshot of an SD-tree: a copy of the tree with its leaves listed depth first
// (lower half before upper half), their boxes, centres and sampling fractions.

#include "vorta_ns.h"

#include "guiding/debug_object.h"
#include "guiding/sd_tree.h"

#include "render_api/i_guiding_trees.h"

#include <memory>
#include <vector>

namespace VORTA_NS::path_guiding {

class sd_tree_obj_t final : public debug_object_t<sd_tree_obj_t, vorta::i_sd_tree_t> {
public:
    static const plexo::guid_t& interface_id() { return vorta::iid_sd_tree; }
    // A snapshot of `live`, copied under its mutex, into out (which lets go of what it held).
    static void create(const sd_tree_t& live, plexo::iptr<vorta::i_object_t>& out);

    const std::vector<vorta::math::vec<float, 3>>& get_leaf_centers() const override { return m_leaf_centers; }
    const std::vector<vorta::math::box>& get_leaf_boxes() const override { return m_leaf_boxes; }
    float get_leaf_sum(std::uint64_t i) const override { return m_leaf_trees[i]->sum(); }
    float get_leaf_weight(std::uint64_t i) const override { return m_leaf_trees[i]->statistical_weight(); }
    float get_leaf_mean(std::uint64_t i) const override { return m_leaf_trees[i]->mean(); }
    float get_leaf_sampling_fraction(std::uint64_t i) const override { return m_leaf_fractions[i]; }
    boost::shared_ptr<gilext::any_image_t> get_leaf_image(std::uint64_t i) const override;
    plexo::iptr<vorta::i_d_tree_t> find_d_tree(const vorta::math::vec<float, 3>& position) const override;
    plexo::iptr<vorta::i_d_tree_t> get_d_tree(std::uint64_t i) const override;

private:
    friend class debug_object_t<sd_tree_obj_t, vorta::i_sd_tree_t>;
    explicit sd_tree_obj_t(const sd_tree_t& live);
    ~sd_tree_obj_t() override = default;

    std::shared_ptr<const sd_tree_t> m_tree;
    std::vector<const d_tree_wrapper_t*> m_leaf_trees;
    std::vector<vorta::math::box> m_leaf_boxes;
    std::vector<vorta::math::vec<float, 3>> m_leaf_centers;
    std::vector<float> m_leaf_fractions;
};

} // namespace VORTA_NS::path_guiding
