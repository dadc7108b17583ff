#pragma once

// The cameras a user chooses from: for each path node directly under the root, the first
// camera of its subtree (in path order) that has a text name, listed by name.

#include "scenix/scenix.h"

#include <string>
#include <vector>

namespace app {

struct camera_entry_t {
    std::string name; // UTF-8
    scenix::path_t path; // the camera path node's
};

// Sorted by name, comparing UTF-16 code units in order (case-sensitive; a prefix comes
// first). A top-level subtree whose first camera has no text `_name_` lists nothing.
std::vector<camera_entry_t> list_cameras(const plexo::iptr<scenix::i_scenix_t>& graph);

// a < b by UTF-16 code units of the UTF-8 texts.
bool utf16_less(const std::string& a, const std::string& b);

} // namespace app
