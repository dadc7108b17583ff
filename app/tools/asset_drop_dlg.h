#pragma once

// "Position Asset": opened on an asset dropped with Ctrl held. The asset's new instance is
// placed and selected at once; every change of a setting places it again, live and
// unrecorded, with the same random draws (the dialog re-seeds with its own seed). OK
// records one undo step (add and select) that stands for the final state; Cancel removes
// the instance and gives the selection back, recording nothing. "Save Settings" and
// "Restore Defaults" change the document's "ast dlg" at once.

#include "app/editor/editor_host.h"

#include "plexo/any_map.h"
#include "render_api/hit.h"
#include "render_api/ray.h"
#include "scenix/matrix.h"
#include "scenix/path_node.h"

#include <wx/dialog.h>

#include <array>

class wxChoice;
class wxTextCtrl;

namespace app {

class app_manager_t;
struct placement_field_t;

class AssetDropDlg : public wxDialog {
public:
    // Unrecorded flags of the live re-placement; those of the add/select and remove steps.
    static constexpr int apply_flags = 0x31;
    static constexpr int add_remove_flags = 0x1633;

    // `settings` is a copy of the document's "ast dlg" (values out of a field's range are
    // clamped, non-finite ones dropped). Places the instance and adds it to the scene
    // through `host`; see is_placed.
    AssetDropDlg(wxWindow* parent, app_manager_t* application, editor_host_t& host, const plexo::any_map& settings,
                 const vorta::ray& ray, const vorta::hit_t& hit, const scenix::path_node_ptr& instance,
                 const scenix::path_node_set_t& instance_nodes, const scenix::box_t& box, const wxString& title,
                 const wxPoint& position, const wxSize& size, long style);
    ~AssetDropDlg() override;

    // False when the command that adds the instance did not run (the long-render question
    // was declined): the dialog is then not to be shown, and closing it changes nothing.
    bool is_placed() const { return placed; }
    const plexo::any_map& get_settings() const { return settings; }

    void update_controls();
    void apply_placement();
    void EndModal(int code) override;

private:
    struct text_field_t {
        wxTextCtrl* control = nullptr;
        const placement_field_t* field = nullptr;
    };
    struct choice_field_t {
        wxChoice* control = nullptr;
        plexo::ustring key;
        plexo::ustring fallback;
    };

    void build_layout();
    void OnChoice(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnSaveSettings(wxCommandEvent& event);
    void OnRestoreDefaults(wxCommandEvent& event);
    // Commits the text of one field: parsed, clamped, stored and applied when it differs.
    void commit_text(const text_field_t& field);
    text_field_t* text_field_of(const wxObject* control);

    app_manager_t* application;
    editor_host_t& host;
    plexo::any_map settings;
    vorta::ray ray;
    vorta::hit_t hit;
    scenix::path_node_ptr instance;
    scenix::path_node_set_t instance_nodes;
    scenix::box_t box;
    scenix::path_node_set_t previous_selection;
    unsigned seed = 0;
    bool placed = false;
    bool finished = false;
    std::array<choice_field_t, 4> choices;
    std::array<text_field_t, 11> texts;
};

} // namespace app
