#pragma once

// The two ends of every command that writes into the user library: the folder the user
// picks for the output, and showing what was written on its library page.

#include <boost/filesystem/path.hpp>

#include <optional>

class wxWindow;

namespace app {

class Library;

// A folder the user picks inside `root` (root itself allowed); nothing when the dialog is
// cancelled or the folder lies outside, which is reported.
std::optional<boost::filesystem::path> choose_library_destination(wxWindow* parent, const boost::filesystem::path& root);

// Shows `folder` on library page `index` and starts the thumbnail update for what was
// written there. The page lists its categories afresh first: the folder may be new.
void show_in_library(Library* library, int index, const boost::filesystem::path& folder);

} // namespace app
