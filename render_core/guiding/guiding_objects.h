#pragma once

// The debug objects of path guiding by name: "sd tree" gives a snapshot of the SD-tree,
// "c tree" one of the C-tree. False (out unchanged) for other names and while the tree of
// that name does not exist yet.

#include "vorta_ns.h"

#include "render_api/i_object.h"

#include "plexo/unknown.h"
#include "plexo/ustring.h"

#include <memory>

namespace VORTA_NS::path_guiding {

class sd_tree_t;
class c_tree_t;

bool get_guiding_object(const plexo::ustring& name, std::shared_ptr<const sd_tree_t> sd_tree,
                        std::shared_ptr<const c_tree_t> c_tree, plexo::iptr<vorta::i_object_t>& out);

} // namespace VORTA_NS::path_guiding
