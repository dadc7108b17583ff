#pragma once

// The settings file ("settings.bin", a property map in the component framework's record
// format) and the recent-files file ("history.bin", the toolkit's configuration text).

#include "app/core/application/recent_files.h"

#include "plexo/any_map.h"

#include <boost/filesystem/path.hpp>

namespace app {

// Gives every default key that `settings` lacks its first-start value; keys already there
// keep theirs.
void add_default_settings(plexo::any_map& settings, int version);

// The map stored in `file`; throws std::runtime_error when the file cannot be opened or
// holds no whole, undamaged map.
plexo::any_map read_settings_file(const boost::filesystem::path& file);
// Replaces `file` by `settings` (see replace_file), readable and writable by the user
// alone (mode 0600); false on failure, the old file intact.
bool write_settings_file(const boost::filesystem::path& file, const plexo::any_map& settings);

// Loads `history` from `file`; false when the file cannot be read (the history is then
// left as it was).
bool read_history_file(const boost::filesystem::path& file, recent_files_t& history);
// Replaces `file` by the history's configuration text; false on failure, the old file intact.
bool write_history_file(const boost::filesystem::path& file, const recent_files_t& history);

} // namespace app
