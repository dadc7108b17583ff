#pragma once

// Choosing an image that the scene will store (the environment's, the background's).
// Stored image paths are relative to the saved project's folder, so a choice needs a saved
// project; an image outside the project folder is stored with its absolute path after a
// warning the user can turn off, and is written to the log with the folders resources are
// looked up in.

#include <wx/string.h>

#include <filesystem>
#include <optional>

namespace app {

class EditorPage;

// The file dialog's wildcard: every image format the renderer reads.
extern const wxString scene_image_filter;

struct scene_image_request_t {
    wxString title; // the file dialog's
    std::filesystem::path start; // the present image's file; empty without one
    wxString check_label; // the opt-out box's
};

// The path to store (relative to the project folder when the file lies inside it), or
// nothing when there is no saved project (after a warning), the chosen file cannot be read
// as an image (after a message with the reason, also logged) or the user cancelled.
std::optional<std::filesystem::path> choose_scene_image(EditorPage& page, const scene_image_request_t& request);

} // namespace app
