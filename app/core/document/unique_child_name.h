#pragma once

// Names for a new child of a scene-graph path: a path element that no child uses yet and
// a display name (`_name_`) that no child shows yet.

#include "scenix/scenix.h"

#include <string>

namespace app {

// key: `base_key`, else `base_key` followed directly by 1, 2, ... until no path node
// sits at parent + [key]. name: `wanted_name`, else `wanted_name` + "-1", "-2", ...
// until no child of `parent` carries it as its `_name_`. Exact, case-sensitive.
void make_unique_child_name(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& parent, const plexo::ustring& base_key,
                            const std::string& wanted_name, plexo::ustring& key, std::string& name);

} // namespace app
