#pragma once

// The "Import Materials" dialog: turns a folder tree of texture sets (brick_basecolor.png,
// brick_roughness.png ...) into material files of the user library, one per set, at the
// place each set has below the source folder.

#include <wx/dialog.h>

#include <string>

class wxChoice;
class wxTextCtrl;

namespace app {

class app_manager_t;

class MatImportDlg : public wxDialog {
public:
    MatImportDlg(wxWindow* parent, const wxString& title, app_manager_t* app);

    wxTextCtrl* source_text() const { return m_source; }
    wxTextCtrl* destination_text() const { return m_destination; }

    void OnSrcDirectory(wxCommandEvent& event);
    void OnDstDirectory(wxCommandEvent& event);
    // Checks both folders, scans the source and runs the import behind a progress dialog
    // with the main renderer paused; afterwards refreshes the library and names the sets
    // that failed in one message.
    void OnImport(wxCommandEvent& event);

private:
    void choose_into(wxTextCtrl* text, const wxString& title);

    app_manager_t* m_app;
    wxChoice* m_type = nullptr;
    wxTextCtrl* m_source = nullptr;
    wxTextCtrl* m_destination = nullptr;
};

} // namespace app
