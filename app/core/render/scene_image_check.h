#pragma once

// Whether an image file chosen for the scene (environment, background) can be read, before
// the scene takes it: the render core would otherwise drop a damaged file with no word and
// render black in its place.

#include <boost/filesystem/path.hpp>

#include <wx/string.h>

#include <string>

namespace app {

// Empty when `file` reads as an image; else why it does not (the image reader's message).
// Reads the whole file: damage near its end shows only then.
std::string scene_image_problem(const boost::filesystem::path& file);

// When `file` cannot be read: logs the reason with the file, shows it in a message box titled
// `caption` and returns false; true when the image can be used.
bool check_scene_image(const boost::filesystem::path& file, const wxString& caption);

} // namespace app
