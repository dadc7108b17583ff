/*
 * Shows the asset library page above OK and Cancel and gives back the chosen asset through
 * get_selected_path. The page is built for the "ast" library and read once in the constructor.
 * EndModal refuses OK until an item is selected, and a double-click on a thumbnail goes through
 * the same check.
 */
#include "app/tools/scatter_select_dlg.h"

#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/library_page.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/editor/editor_host.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

namespace app {

ScatterSelectDlg::ScatterSelectDlg(wxWindow* parent, app_manager_t* app, const wxString& title, const wxPoint& position,
                                   const wxSize& size, long style)
    : wxDialog(parent, wxID_ANY, title, position, size, style), app(app)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // Refreshing here loads the items before the dialog first shows.
    page = new LibraryPage(this, app, plexo::ustring("ast"));
    page->refresh();
    sizer->Add(page, 1, wxEXPAND);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, _("OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Cancel")));
    buttons->Realize();
    const editor_host_t* host = find_editor_host(parent);
    // The host's em sets the border around the buttons; without a host there is none.
    const int border = host ? host->editor_style().em : 0;
    sizer->Add(buttons, 0, wxEXPAND | wxALL, border);

    // Mouse events do not propagate to the parent, so the double-click is bound on the thumbnail
    // control itself.
    page->get_thumbnail_ctrl()->Bind(wxEVT_LEFT_DCLICK, &ScatterSelectDlg::OnLeftDClick, this);
    Layout();
}

ScatterSelectDlg::~ScatterSelectDlg() = default;

std::wstring ScatterSelectDlg::get_selected_path() const
{
    const ImageThumbnailItem* item = page->get_selected_item();
    return item ? item->file_name().ToStdWstring() : std::wstring();
}

boost::filesystem::path ScatterSelectDlg::get_category() const
{
    return page->get_category();
}

void ScatterSelectDlg::select_category(const boost::filesystem::path& folder)
{
    page->select_category(folder);
}

void ScatterSelectDlg::EndModal(int code)
{
    // The check goes through get_selected_path, so an item with an empty file name also counts as
    // no choice.
    if (code == wxID_OK && get_selected_path().empty()) {
        message_box(_("Please select an asset."), _("Error"), wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    wxDialog::EndModal(code);
}

void ScatterSelectDlg::OnLeftDClick(wxMouseEvent&)
{
    // The first click of the double-click has selected the item under the pointer; the
    // double-click itself stays with the dialog.
    EndModal(wxID_OK);
}

} // namespace app
