#pragma once

// The Editor's scene page: the fog. Six rows edit the fog parameters stored in the scene
// graph's own parameters; every edit also puts a freshly built fog object (a transform
// centred on the camera with one or two spheres carrying the medium) in place of the one
// in the graph, so the render scene, which sees only the graph, renders the fog.

#include "app/core/commands/fog_edit.h"
#include "app/editor/editor_page.h"

class wxGridBagSizer;

namespace app {

class ScnEditorPage : public EditorPage {
public:
    ScnEditorPage(wxWindow* parent, app_manager_t* app);

    bool FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final) override;
    bool ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value, bool final) override;
    // The page has no boolean rows.
    bool BoolParamChanged(MaterialFace* face, const plexo::ustring& name, bool value) override;
    void update_page() override;
    void drop_gesture() override { fog_edit.drop(); }

    // The fog object for a `_scene_` map (empty when it asks for no fog), and the one now
    // in the graph.
    scenix::path_node_set_t build_fog_nodes(const plexo::any_map& scene_params) const;
    scenix::path_node_set_t find_fog_nodes() const;

    wxGridBagSizer* grid = nullptr;
    param_rows_t rows;

private:
    bool fog_changed(const plexo::ustring& name, const boost::any& value, bool final);

    fog_edit_t fog_edit;
};

} // namespace app
