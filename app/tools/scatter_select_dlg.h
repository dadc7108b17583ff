#pragma once

// The asset picker of the scatter dialog: the asset library's categories and thumbnails
// above OK and Cancel. OK (or a double-click on an item) needs a chosen asset; the caller
// reads and sets the category, so the next opening starts where the last one ended.

#include <wx/dialog.h>

#include <boost/filesystem/path.hpp>

#include <string>

namespace app {

class app_manager_t;
class LibraryPage;

class ScatterSelectDlg : public wxDialog {
public:
    ScatterSelectDlg(wxWindow* parent, app_manager_t* app, const wxString& title, const wxPoint& position, const wxSize& size,
                     long style);
    ~ScatterSelectDlg() override;

    // The chosen asset file; empty without a selected item.
    std::wstring get_selected_path() const;
    boost::filesystem::path get_category() const;
    // The first category when no category has this folder; the items are read again.
    void select_category(const boost::filesystem::path& folder);
    // OK without a chosen asset says so and keeps the dialog open.
    void EndModal(int code) override;

    LibraryPage* get_page() const { return page; }

private:
    void OnLeftDClick(wxMouseEvent& event);

    app_manager_t* app;
    LibraryPage* page = nullptr;
};

} // namespace app
