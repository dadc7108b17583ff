#pragma once

// The Create Hair Patch dialog: twelve fields of a procedural hair grown on the surfaces
// the user selected, three of them with a texture map. Every accepted change rebuilds the
// hair patch in the scene at once, unrecorded; OK keeps the last patch as one undo step,
// Cancel (the close box, Escape) removes it and gives the selection back.

#include "plexo/any_map.h"

#include "scenix/path_node.h"

#include <wx/dialog.h>

#include <functional>
#include <memory>

class wxButton;
class wxChoice;
class wxMenu;
class wxTextCtrl;

namespace app {

class app_manager_t;
struct editor_host_t;

class HairDlg : public wxDialog {
public:
    // `params` carries `_surfaces_` (the graph the hair grows on); the hair's defaults
    // fill in what it lacks. Ends with the first patch in the scene.
    HairDlg(wxWindow* parent, app_manager_t* app, const plexo::any_map& params, const wxString& title, const wxPoint& position,
            const wxSize& size, long style);
    ~HairDlg() override;

    // OK records the patch as one undo step; the cancel id removes it and gives the
    // selection back.
    void EndModal(int code) override;

    // Shows the parameters in the controls (no text events).
    void UpdateControls();
    // Replaces the patch in the scene by one of the current parameters.
    void UpdatePreview();

    void OnKillFocus(wxFocusEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnButton(wxEvent& event);
    void OnSetTexture(wxEvent& event, const plexo::ustring& key);
    void OnRemoveTexture(wxEvent& event, const plexo::ustring& key);
    void ShowTextureMenu(const plexo::ustring& key);
    // The texture menu of `key`: "Set Texture", or "Change Texture" and "Remove Texture".
    std::unique_ptr<wxMenu> BuildTextureMenu(const plexo::ustring& key);

    const plexo::any_map& get_params() const { return params; }
    const scenix::path_node_set_t& get_preview_nodes() const { return preview_nodes; }
    const scenix::path_node_set_t& get_saved_selection() const { return saved_selection; }

    // How the texture menu pops up; tests put in one that picks an entry.
    using menu_presenter_t = std::function<void(wxWindow* dialog, wxMenu& menu)>;
    static menu_presenter_t set_menu_presenter(menu_presenter_t presenter);

    wxTextCtrl* count_text = nullptr;
    wxButton* density_button = nullptr;
    wxChoice* type_choice = nullptr;
    wxTextCtrl* seed_text = nullptr;
    wxTextCtrl* length_text = nullptr;
    wxButton* length_scale_button = nullptr;
    wxTextCtrl* segments_text = nullptr;
    wxTextCtrl* start_radius_text = nullptr;
    wxTextCtrl* end_radius_text = nullptr;
    wxTextCtrl* direction_fuzziness_text = nullptr;
    wxTextCtrl* length_fuzziness_text = nullptr;
    wxChoice* direction_align_choice = nullptr;
    wxButton* direction_button = nullptr;
    wxChoice* gravity_dir_choice = nullptr;
    wxTextCtrl* gravity_text = nullptr;

private:
    void build_controls();
    // The parameter key a control edits; empty for another window.
    plexo::ustring key_of(const wxWindow* control) const;
    void commit_field(wxTextCtrl* field);

    app_manager_t* app;
    // The main window: it runs the patch's commands, knows the project file and gives the look.
    editor_host_t* host;
    plexo::any_map params;
    scenix::path_node_set_t saved_selection;
    scenix::path_node_set_t preview_nodes;
    bool closed = false;
};

} // namespace app
