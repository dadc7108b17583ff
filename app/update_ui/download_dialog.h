#pragma once

// "Downloads available": the user chooses which of the offered standard-library packages
// to download. One row per package (check box, name, version, contents, size), the total
// size of the checked rows, and "Download", "Select All" and "Cancel".

#include "app/update/package_records.h"

#include <wx/dialog.h>

#include <cstdint>
#include <vector>

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

namespace app {

// The dialog's order: by type ("asset", "background", "environment", "material"), then by
// the archive's file name in UTF-16 code units.
void sort_packages(std::vector<package_record_t>& packages);

class DownloadDialog : public wxDialog {
public:
    DownloadDialog(wxWindow* parent, const std::vector<package_record_t>& offered);

    // The offered packages in row order.
    const std::vector<package_record_t>& offered() const { return m_offered; }
    // The checked packages in row order, as "Download" last collected them.
    const std::vector<package_record_t>& chosen() const { return m_chosen; }
    // The total of the checked rows' sizes (saturating: it never wraps round).
    std::uint64_t get_checked_size() const;

    wxListCtrl* list() const { return m_list; }
    wxStaticText* total_label() const { return m_total; }
    wxButton* download_button() const { return m_download; }
    wxButton* select_all_button() const { return m_select_all; }

private:
    void OnDownload(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnItemChecked(wxListEvent& event);
    void update_total();

    wxListCtrl* m_list = nullptr;
    wxStaticText* m_total = nullptr;
    wxButton* m_download = nullptr;
    wxButton* m_select_all = nullptr;
    std::vector<package_record_t> m_offered;
    std::vector<package_record_t> m_chosen;
};

// Shows the dialog over `parent`; the chosen packages, or none when it was cancelled.
std::vector<package_record_t> choose_packages(wxWindow* parent, const std::vector<package_record_t>& offered);

} // namespace app
