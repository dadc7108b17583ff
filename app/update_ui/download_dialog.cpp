/*
 * Shows the offered packages in a modal dialog with a checkbox on each row. The constructor sorts
 * its own copy of the offer and fills the list from it, so row i stands for m_offered[i], which
 * get_checked_size and OnDownload rely on. Checking, unchecking and Select All refresh the total
 * size. Download collects the checked packages, insisting on at least one and confirming very
 * large totals, and choose_packages returns them, or none when the dialog ends any other way.
 */
#include "app/update_ui/download_dialog.h"

#include "app/core/jobs/message_box.h"
#include "app/core/text/utf8_text.h"
#include "app/update/format_size.h"
#include "app/update/package_list.h"
#include "app/update/version_number.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace app {
namespace {

// 2 to the 30th bytes; a checked total above this asks for confirmation before downloading.
constexpr std::uint64_t large_download = std::uint64_t(1) << 30;

wxString contents_of(const std::string& type)
{
    if (type == "material")
        return _("Materials");
    if (type == "environment")
        return _("Environments");
    if (type == "background")
        return _("Backgrounds");
    // Any type not named above is shown as Assets.
    return _("Assets");
}

} // namespace

void sort_packages(std::vector<package_record_t>& packages)
{
    // Packages are grouped by type and then ordered by the file name of their url, compared as
    // to_utf16 texts.
    std::sort(packages.begin(), packages.end(), [](const package_record_t& a, const package_record_t& b) {
        if (a.type != b.type)
            return a.type < b.type;
        return to_utf16(package_file_name(a.url)) < to_utf16(package_file_name(b.url));
    });
}

DownloadDialog::DownloadDialog(wxWindow* parent, const std::vector<package_record_t>& offered)
    : wxDialog(parent, wxID_ANY, "Downloads available", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSTAY_ON_TOP, "dialog"),
      m_offered(offered)
{
    // Widths are multiples of the width of "M" in the dialog's font, so the layout scales with the
    // font.
    const int w = GetTextExtent("M").x;
    SetMinSize(wxSize(50 * w, -1));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, _("New packages available for download:")), 0, wxALL | wxEXPAND, 10);
    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator, "listCtrl");
    top->Add(m_list, 1, wxALL | wxEXPAND, 10);
    m_total = new wxStaticText(this, wxID_ANY, _("Total Size"));
    top->Add(m_total, 0, wxALL | wxEXPAND, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_download = new wxButton(this, wxID_ANY, _("Download"));
    m_select_all = new wxButton(this, wxID_ANY, _("Select All"));
    buttons->AddStretchSpacer(2);
    buttons->Add(m_download);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_select_all);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")));
    buttons->AddStretchSpacer(2);
    top->Add(buttons, 0, wxALL | wxEXPAND, 10);
    top->AddSpacer(10);
    SetSizer(top);

    // Sorting has to come before the rows are inserted, since the rows are filled by index from
    // m_offered.
    sort_packages(m_offered);
    m_list->AppendColumn(_("Package"), wxLIST_FORMAT_LEFT, 20 * w);
    m_list->AppendColumn(_("Version"), wxLIST_FORMAT_LEFT, 8 * w);
    m_list->AppendColumn(_("Contents"), wxLIST_FORMAT_LEFT, 12 * w);
    m_list->AppendColumn(_("Download Size"), wxLIST_FORMAT_LEFT, 10 * w);
    m_list->EnableCheckBoxes();
    for (std::size_t i = 0; i < m_offered.size(); ++i) {
        const package_record_t& package = m_offered[i];
        const long row = m_list->InsertItem(static_cast<long>(i), wxString(package_file_name(package.url)));
        // Each row starts checked or unchecked as its package record says.
        m_list->CheckItem(row, package.checked);
        m_list->SetItem(row, 1, format_version(static_cast<int>(package.version)));
        m_list->SetItem(row, 2, contents_of(package.type));
        m_list->SetItem(row, 3, format_size(package.size));
    }
    update_total();
    // Return downloads the packages as they are checked.
    m_download->SetDefault();
    m_download->SetFocus();
    top->Fit(this);
    Layout();

    m_download->Bind(wxEVT_BUTTON, &DownloadDialog::OnDownload, this);
    m_select_all->Bind(wxEVT_BUTTON, &DownloadDialog::OnSelectAll, this);
    Bind(wxEVT_LIST_ITEM_CHECKED, &DownloadDialog::OnItemChecked, this);
    Bind(wxEVT_LIST_ITEM_UNCHECKED, &DownloadDialog::OnItemChecked, this);
}

std::uint64_t DownloadDialog::get_checked_size() const
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < m_offered.size(); ++i)
        if (m_list->IsItemChecked(static_cast<long>(i)))
            total = add_sizes(total, m_offered[i].size);
    return total;
}

void DownloadDialog::update_total()
{
    m_total->SetLabel(_("Total download size:") + " " + format_size(get_checked_size()));
}

void DownloadDialog::OnItemChecked(wxListEvent&)
{
    update_total();
}

void DownloadDialog::OnSelectAll(wxCommandEvent&)
{
    // Checks every row, then refreshes the total once at the end.
    for (long row = 0; row < m_list->GetItemCount(); ++row)
        m_list->CheckItem(row, true);
    update_total();
}

void DownloadDialog::OnDownload(wxCommandEvent&)
{
    // Cleared first, so a click after a refused confirmation does not add the same packages twice.
    m_chosen.clear();
    for (std::size_t i = 0; i < m_offered.size(); ++i)
        if (m_list->IsItemChecked(static_cast<long>(i)))
            m_chosen.push_back(m_offered[i]);
    // With nothing checked, the dialog shows a message and stays open.
    if (m_chosen.empty()) {
        message_box(_("Please select at least one package to download"), _("Error"), wxOK | wxCENTRE);
        return;
    }
    // Any answer other than Yes leaves the dialog open with the selection unchanged.
    if (get_checked_size() > large_download &&
        message_box(wxString(_("The selected download size is very large, and it can take some time. Download anyway? ")) +
                        "\n" +
                        _("You can always download the packages later by going to the menu Downloads -> Update Standard Library"),
                    _("Warning"), wxYES_NO | wxICON_INFORMATION) != wxYES)
        return;
    // Only this path ends the dialog with wxID_OK, which choose_packages takes as the sign that
    // chosen() holds the selection.
    EndModal(wxID_OK);
}

std::vector<package_record_t> choose_packages(wxWindow* parent, const std::vector<package_record_t>& offered)
{
    DownloadDialog dialog(parent, offered);
    dialog.Centre(wxBOTH);
    // Cancel, closing the window or any other ending returns no packages.
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return dialog.chosen();
}

} // namespace app
