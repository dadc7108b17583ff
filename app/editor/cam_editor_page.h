#pragma once

// The Editor's camera page: which camera is current, its name, lens and framing, auto
// focus and lock, and its scenes (named views with a duration and a transition each).
// The current camera is the document's "current sensor" (its transform's path; the
// camera is that path node's child), looked up anew for every event.
//
// The page also answers whether the current camera may be changed at all
// (check_camera_modifiable): an imported camera offers to duplicate itself, a locked one
// to unlock itself, and the edit that asked is dropped either way.

#include "app/editor/editor_page.h"

#include "scenix/path.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clntdata.h>
#include <wx/dataview.h>

#include <set>

namespace app {

class CamChoiceData : public wxClientData {
public:
    explicit CamChoiceData(scenix::path_t path) : path(std::move(path)) {}
    scenix::path_t path; // the camera path node's
};

class CamEditorPage : public EditorPage {
public:
    CamEditorPage(wxWindow* parent, app_manager_t* app);

    bool FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final) override;
    void FloatParamButton(MaterialFace* face, const plexo::ustring& name) override;
    bool Vec2ParamChanged(MaterialFace* face, const plexo::ustring& name, const vec2f& value, bool final) override;
    void Vec2ParamButton(MaterialFace* face, const plexo::ustring& name) override;
    bool ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value, bool final) override;
    bool BoolParamChanged(MaterialFace* face, const plexo::ustring& name, bool value) override;
    bool StringParamChanged(MaterialFace* face, const plexo::ustring& name, const std::string& text) override;
    void update_page() override;
    void drop_gesture() override;

    // True when the current camera may be changed without a question. An imported camera
    // asks "Duplicate it?" (Yes: a copy becomes current), a locked one "Unlock?" (Yes:
    // unlocked as one undo step); both answer false.
    bool check_camera_modifiable(wxWindow* parent);
    // The page's own use of the check: a refusal shows the camera's values again.
    bool try_modify_camera();

    // One step of a lens or scene-time edit (float, two-float or three-float values).
    bool set_camera_param(const plexo::ustring& name, const boost::any& value, bool final);

    void duplicate_current_camera();
    void OnCameraChoice(wxCommandEvent& event);
    void OnDuplicateCamera(wxCommandEvent& event);
    void OnDeleteCamera(wxCommandEvent& event);

    void OnAddScene(wxCommandEvent& event);
    void OnDeleteScene(wxCommandEvent& event);
    void OnSceneUp(wxCommandEvent& event);
    void OnSceneDown(wxCommandEvent& event);
    void OnRenameScene(wxCommandEvent& event);
    void OnSceneValueChanged(wxDataViewEvent& event);
    void OnSceneSelected(wxDataViewEvent& event);
    // Queued by a selection: the selected row becomes the current scene.
    void apply_selected_scene();

    scenix::path_node_ptr get_camera_node() const;
    scenix::path_node_ptr get_camera_transform_node() const;
    int get_current_scene() const;

    wxChoice* camera_choice = nullptr;
    wxButton* duplicate_button = nullptr;
    wxButton* delete_button = nullptr;
    wxDataViewListCtrl* scene_list = nullptr;
    wxBitmapButton* add_scene_button = nullptr;
    wxBitmapButton* delete_scene_button = nullptr;
    wxBitmapButton* scene_up_button = nullptr;
    wxBitmapButton* scene_down_button = nullptr;
    wxBitmapButton* rename_scene_button = nullptr;
    param_rows_t rows;

private:
    void build_rows(wxGridBagSizer* grid);
    void add_line(wxGridBagSizer* grid, int row);
    void fill_camera_choice(const scenix::path_node_ptr& camera);
    void fill_scene_list(const plexo::any_map& camera, bool inert);
    // The camera that becomes current when `leaving` goes: "Perspective", else the first
    // other camera of the list; null when there is none.
    std::pair<scenix::path_node_ptr, scenix::path_node_ptr> camera_after_delete(const scenix::path_node_ptr& leaving) const;
    void edit_scenes(int edit);
    plexo::any_map time_settings() const;
    bool same_camera_params(const scenix::path_node_ptr& camera, const scenix::map_ptr& a, const scenix::map_ptr& b) const;

    bool dragging = false;
    scenix::map_ptr drag_start_camera_map;
    scenix::map_ptr last_camera_map;
    scenix::map_ptr drag_start_transform_map;
    scenix::map_ptr last_transform_map;
};

} // namespace app
