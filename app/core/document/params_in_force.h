#pragma once

// A path node's parameters in force are its node's own parameters with its local map laid
// over them. Editors read what is in force and write a whole new local map; whether such
// a write changes anything is a question about the parameters in force, not about the
// local map objects (a fresh place has an empty local map that already shows every value).

#include "scenix/path_node.h"
#include "scenix/scenix.h"

namespace app {

// The parameters in force at `node` were its local map `local` (interned, so equal maps
// are the same object).
scenix::map_ptr params_in_force(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& node,
                                const scenix::map_ptr& local);

// `next` as the local map to write: the node's present local map when writing `next`
// would leave the parameters in force as they are, so that "no change" is identity.
scenix::map_ptr local_or_unchanged(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& node,
                                   const scenix::map_ptr& next);

} // namespace app
