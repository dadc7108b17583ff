#pragma once

// "Downloads": edits where the program looks for new releases and for the standard
// library's packages, and which certificate authorities its update transfers trust.

#include "app/update/update_settings.h"

#include <wx/dialog.h>

class wxTextCtrl;

namespace app {

class app_manager_t;

class DownloadsDialog : public wxDialog {
public:
    DownloadsDialog(wxWindow* parent, const update_addresses_t& addresses);

    // The fields' texts, blanks around them removed.
    update_addresses_t addresses() const;

private:
    void OnBrowse(wxCommandEvent& event);
    // Keeps the dialog open with a warning while a field holds what cannot be stored.
    void OnOk(wxCommandEvent& event);

    wxTextCtrl* m_list = nullptr;
    wxTextCtrl* m_page = nullptr;
    wxTextCtrl* m_ca_file = nullptr;
    wxTextCtrl* m_packages = nullptr;
};

// Shows the dialog over `parent` with the values of `settings` and stores them on OK;
// true when they were stored.
bool edit_update_settings(wxWindow* parent, plexo::any_map& settings);

// The dialog over `parent` with the program's settings; true when they were stored. A new
// certificate file applies to the shared client's next transfer, a new package list address
// to the next Update Standard Library, a new release list address to the check of the next
// start (one check runs per start).
bool edit_download_settings(wxWindow* parent, app_manager_t& app);

} // namespace app
