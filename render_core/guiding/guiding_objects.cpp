/*
 * Maps a debug name to a snapshot of the SD-tree or C-tree. Each tree arrives as a shared pointer
 * held by value, so it stays alive while its snapshot is taken; a missing tree or an unknown name
 * returns false.
 */
#include "guiding/guiding_objects.h"

#include "guiding/c_tree_obj.h"
#include "guiding/sd_tree_obj.h"

#include "render_api/params.h"

namespace VORTA_NS::path_guiding {

bool get_guiding_object(const plexo::ustring& name, std::shared_ptr<const sd_tree_t> sd_tree,
                        std::shared_ptr<const c_tree_t> c_tree, plexo::iptr<vorta::i_object_t>& out)
{
    if (name == vorta::params::_sd_tree_) {
        if (!sd_tree)
            return false;
        sd_tree_obj_t::create(*sd_tree, out);
        return true;
    }
    if (name == vorta::params::_c_tree_) {
        if (!c_tree)
            return false;
        c_tree_obj_t::create(*c_tree, out);
        return true;
    }
    return false;
}

} // namespace VORTA_NS::path_guiding
