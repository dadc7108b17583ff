/*
 * Builds the three-button Update Available dialog and maps the code it ends with to a
 * release_answer_t. make_release_ui bundles it with a CallAfter poster and the page opener for the
 * release check. cancel_release_check_on_close cancels that check when the main window closes.
 */
#include "app/update_ui/update_available_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace app {

UpdateAvailableDialog::UpdateAvailableDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Update Available"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* message = new wxBoxSizer(wxHORIZONTAL);
    message->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
                 0, wxRIGHT, 10);
    message->Add(new wxStaticText(this, wxID_ANY, _("A new version of Lumivex is available, download?")), 1,
                 wxALIGN_CENTER_VERTICAL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The button ids decide the answer: wxID_YES means download, wxID_NO skip, wxID_CANCEL remind
    // later.
    auto* download = new wxButton(this, wxID_YES, _("Download"));
    buttons->Add(download, 0, wxRIGHT, 5);
    buttons->Add(new wxButton(this, wxID_NO, _("Skip this version")), 0, wxRIGHT, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Remind me later")));
    download->SetDefault();
    // Escape and the close box end the dialog as "Remind me later".
    SetEscapeId(wxID_CANCEL);
    // Yes and No are bound so each ends the modal loop with its own id. Cancel is left to the
    // dialog's escape handling.
    for (const int id : {wxID_YES, wxID_NO})
        Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); }, id);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(message, 1, wxEXPAND | wxALL, 15);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    CentreOnParent();
}

release_answer_t ask_update_available(wxWindow* parent)
{
    UpdateAvailableDialog dialog(parent);
    // Any other end code, Escape and the close box included, counts as remind later.
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return release_answer_t::download;
    case wxID_NO:
        return release_answer_t::skip;
    default:
        return release_answer_t::remind_later;
    }
}

release_ui_t make_release_ui(wxWindow* main_window, std::function<void(const std::string&)> open_page)
{
    // Each callback captures the main window as a raw pointer, so the window must outlive them.
    // cancel_release_check_on_close covers this for the check's replies.
    return {[main_window](std::function<void()> call) { main_window->CallAfter(std::move(call)); },
            [main_window] { return ask_update_available(main_window); }, std::move(open_page)};
}

void cancel_release_check_on_close(wxWindow* main_window, std::shared_ptr<release_manager_t> check)
{
    // The shared pointer moves into the handler, keeping the check alive as long as the window's
    // binding. Skip lets the other close handlers run.
    main_window->Bind(wxEVT_CLOSE_WINDOW, [check = std::move(check)](wxCloseEvent& event) {
        check->cancel();
        event.Skip();
    });
}

} // namespace app
