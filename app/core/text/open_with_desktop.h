#pragma once

// Hands a file or folder to the desktop's opener (xdg-open), which shows it in the
// user's file browser or program of choice. The path travels as the one argument of the
// program, never through a shell, so blanks, quotes or "$(...)" in it stay text.

#include <boost/filesystem/path.hpp>

namespace app {

// Starts `xdg-open path` without waiting for it. False, with an error in the log, when
// the program cannot be started.
bool open_with_desktop(const boost::filesystem::path& path);

// Shows `folder` in the file browser, as after an animation render.
bool open_in_explorer(const boost::filesystem::path& folder);

} // namespace app
