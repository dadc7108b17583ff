#pragma once

// File > Save Image: the picture the viewport shows, written to a file the user names.

#include "render_api/i_renderer.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <optional>

class wxWindow;

namespace app {

// Asks for the file to write, starting in `folder`; an empty text when the user cancelled.
using save_path_chooser_t =
    std::function<wxString(wxWindow* parent, const wxString& title, const wxString& wildcard, const wxString& folder)>;

// The save dialog ("Save image as...", overwrite prompt, the JPEG filter first).
wxString choose_save_image_path(wxWindow* parent, const wxString& title, const wxString& wildcard, const wxString& folder);

// Nothing without a buffer (no dialog either). Otherwise asks for a path, starting in
// `folder`, and writes the buffer's picture there; a failed write is told in a message box
// with the writer's text and the program goes on. The written file, or nothing.
std::optional<wxString> save_rendered_image(wxWindow* parent, const plexo::iptr<vorta::i_renderer_t>& renderer,
                                            const std::shared_ptr<vorta::render_buffer_t>& buffer,
                                            const save_path_chooser_t& choose = choose_save_image_path,
                                            const wxString& folder = wxString());

} // namespace app
