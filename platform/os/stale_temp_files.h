#pragma once

// Temporary files written beside a target and renamed over it when complete. A writer
// names its file after the target (".<name>.<16 hex digits>.tmp") and holds an exclusive
// lock on it from creation to rename; the lock dies with the process, so the temporary
// files of a writer that was killed can be told from live ones and removed.

#include <string>

namespace os {

// A new temporary name for `target`, in its folder.
std::string temp_name_for(const std::string& target);

// Whether `name` (a file name without folder) is one of the temporary names of the file
// named `target_name`.
bool is_temp_name_of(const std::string& name, const std::string& target_name);

// Removes the temporary files of `target` that no live writer holds. A file younger than a
// second is left alone, since its writer may not have taken the lock yet.
void remove_stale_temps(const std::string& target);

} // namespace os
