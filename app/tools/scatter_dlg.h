#pragma once

// The Scatter dialog: instance count, distribution, seed and the list of assets to
// scatter over the surfaces the user selected. Every accepted change regenerates the
// whole scatter at once, unrecorded; OK keeps it as one undo step, Cancel removes it.

#include "app/core/scatter/scatter_generation.h"

#include "plexo/any_map.h"

#include <wx/dialog.h>

#include <boost/filesystem/path.hpp>

#include <memory>

class wxBitmapButton;
class wxChoice;
class wxDataViewEvent;
class wxDataViewListCtrl;
class wxTextCtrl;

namespace app {

class app_manager_t;
struct editor_host_t;
class ScatterEditDlg;

class ScatterDlg : public wxDialog {
public:
    // `settings` carries `_surfaces_` (the graph the instances are placed on); the missing
    // settings take their defaults. Prepares the generation and regenerates once.
    ScatterDlg(wxWindow* parent, app_manager_t* app, const plexo::any_map& settings, const wxString& title, const wxPoint& position,
               const wxSize& size, long style);
    ~ScatterDlg() override;

    // Replaces the scatter by the one the settings describe (one unrecorded command).
    void update_position();
    void update_controls();
    // The count, seed and distribution as the settings hold them.
    void update_fields();
    // One row per asset entry, with its thumbnail (read from the asset's file), and the
    // buttons that need a row.
    void update_asset_list();
    // Opens the entry editor on the selected row.
    void edit_asset();
    // OK records the scatter as one undo step; Cancel removes it and gives the selection back.
    void EndModal(int code) override;

    const plexo::any_map& get_params() const { return params; }
    const scatter_generation_t& generation() const { return *m_generation; }

    void OnAddAsset(wxCommandEvent& event);
    void OnEditAsset(wxCommandEvent& event);
    void OnRemoveAsset(wxCommandEvent& event);
    void OnClearAssets(wxCommandEvent& event);
    void OnSelectionChanged(wxDataViewEvent& event);
    void OnDistribution(wxCommandEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    wxTextCtrl* count_text = nullptr;
    wxTextCtrl* seed_text = nullptr;
    wxChoice* distribution_choice = nullptr;
    wxDataViewListCtrl* asset_list = nullptr;
    wxBitmapButton* add_button = nullptr;
    wxBitmapButton* edit_button = nullptr;
    wxBitmapButton* remove_button = nullptr;
    wxBitmapButton* clear_button = nullptr;
    ScatterEditDlg* edit_dlg = nullptr;

private:
    std::vector<plexo::any_map>& assets();
    int selected_row() const;
    void build_controls();
    // The entry editor's change: entry `row` := the editor's entry, when that row still exists.
    void take_edited_entry(std::size_t row);

    app_manager_t* app;
    // The main window: it runs the scatter's commands and gives the look.
    editor_host_t* host;
    plexo::any_map params;
    std::unique_ptr<scatter_generation_t> m_generation;
    int last_row = -1;
    boost::filesystem::path asset_category;
    bool closed = false;
};

} // namespace app
