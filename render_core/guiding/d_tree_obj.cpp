/*
 * Exposes one leaf of an SD-tree snapshot to the debug interface, holding the owning snapshot
 * beside the leaf pointer.
 */
#include "guiding/d_tree_obj.h"

#include "guiding/d_tree_image.h"

namespace VORTA_NS::path_guiding {

plexo::iptr<vorta::i_d_tree_t> d_tree_obj_t::create(std::shared_ptr<const sd_tree_t> owner,
                                                    const d_tree_wrapper_t* leaf)
{
    return (new d_tree_obj_t(std::move(owner), leaf))->as_interface();
}

boost::shared_ptr<gilext::any_image_t> d_tree_obj_t::render_image() const { return render_d_tree_image(*m_d_tree); }

bool d_tree_obj_t::is_same(const plexo::iptr<vorta::i_d_tree_t>& other) const
{
    // Equal only for another d_tree_obj_t over the same snapshot and leaf. Any other
    // implementation fails the cast and compares unequal.
    const auto* o = dynamic_cast<const d_tree_obj_t*>(other.get());
    return o && o->m_owner == m_owner && o->m_d_tree == m_d_tree;
}

} // namespace VORTA_NS::path_guiding
