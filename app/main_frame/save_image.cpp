/*
 * Runs File > Save Image in two steps: a chooser given by the caller (the file dialog by default)
 * yields a path, then the renderer writes the kept buffer's picture there. A cancel or a missing
 * buffer or renderer ends quietly with no value. A writer exception becomes a message box, so no
 * exception leaves save_rendered_image.
 */
#include "app/main_frame/save_image.h"

#include "app/core/jobs/message_box.h"
#include "app/core/render/render_image_file.h"
#include "app/core/text/display_text.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

#include <exception>

namespace app {

wxString choose_save_image_path(wxWindow* parent, const wxString& title, const wxString& wildcard, const wxString& folder)
{
    wxFileDialog dialog(parent, title, folder, wxEmptyString, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dialog.SetFilterIndex(0);
    // Any answer but OK, such as Cancel, gives an empty text, which save_rendered_image reads as a
    // cancel.
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

std::optional<wxString> save_rendered_image(wxWindow* parent, const plexo::iptr<vorta::i_renderer_t>& renderer,
                                            const std::shared_ptr<vorta::render_buffer_t>& buffer,
                                            const save_path_chooser_t& choose, const wxString& folder)
{
    // Our own reference: a pass that replaces the window's buffer meanwhile does not free it.
    const std::shared_ptr<vorta::render_buffer_t> kept = buffer;
    if (!kept || !renderer)
        return std::nullopt;
    const wxString path = choose(parent, _("Save image as..."), save_image_wildcard(), folder);
    if (path.empty())
        return std::nullopt;
    try {
        // The path is handed to the writer as UTF-8 bytes.
        write_render_image(path.ToStdString(wxConvUTF8), renderer, kept);
        return path;
    } catch (const std::exception& e) {
        message_box(wxString::Format(_("The image could not be saved to %s:\n%s"), path, display_text(e.what())),
                    _("Save Image"), wxOK | wxICON_ERROR | wxCENTRE);
        return std::nullopt;
    }
}

} // namespace app
