/*
 * Shows and edits the scene's fog. Every row change, colour or float, goes to `fog_changed`, which
 * hands the name and value with the graph to `fog_edit.step`, and that object carries the gesture
 * across live and final steps. `update_page` reads the current values with `fog_parameters` and
 * writes each row. The two fog-node helpers forward to the free functions of the same name, bound
 * to the current scene.
 */
#include "app/editor/fog_page.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/param_access.h"
#include "app/core/render/fog_object.h"
#include "app/editor/color_param.h"
#include "app/editor/float_param.h"

#include "scenix/params.h"

#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/sizer.h>

namespace app {

namespace sp = scenix::params;

ScnEditorPage::ScnEditorPage(wxWindow* parent, app_manager_t* app) : EditorPage(parent, app)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    grid = new wxGridBagSizer(0, 0);
    grid->SetCols(3);
    grid->AddGrowableCol(1, 1);
    // Each row's slider range can be narrower than its typed range; Fog Start slides up to 200 but
    // accepts up to 1e9.
    add_color_param(nullptr, rows, this, grid, 0, sp::_fog_color_, _("Fog Color"), false);
    add_float_param(nullptr, rows, this, grid, 1, sp::_fog_density_, _("Fog Density"), false, 0.0f, 1.0f, 0.0f, 10.0f);
    add_float_param(nullptr, rows, this, grid, 2, sp::_fog_start_, _("Fog Start"), false, 0.0f, 200.0f, 0.0f, 1e9f);
    add_float_param(nullptr, rows, this, grid, 3, sp::_fog_end_, _("Fog End"), false, 0.0f, 2000.0f, 0.0f, 1e9f);
    add_float_param(nullptr, rows, this, grid, 4, sp::_fog_albedo_, _("Fog Albedo"), false, 0.0f, 1.0f, 0.0f, 1.0f);
    add_float_param(nullptr, rows, this, grid, 5, sp::_fog_hg_coefficient_, _("Fog HG Coefficient"), false, -1.0f, 1.0f,
                    -1.0f, 1.0f);
    sizer->Add(grid, 0, wxEXPAND, 0);
    sizer->AddStretchSpacer(1);
    Fit();
    Layout();
    update_page();
}

bool ScnEditorPage::FloatParamChanged(MaterialFace*, const plexo::ustring& name, float value, bool final)
{
    return fog_changed(name, value, final);
}

bool ScnEditorPage::ColorParamChanged(MaterialFace*, const plexo::ustring& name, const colour3& value, bool final)
{
    return fog_changed(name, value, final);
}

bool ScnEditorPage::BoolParamChanged(MaterialFace*, const plexo::ustring&, bool)
{
    return true;
}

bool ScnEditorPage::fog_changed(const plexo::ustring& name, const boost::any& value, bool final)
{
    const plexo::iptr<scenix::i_scenix_t>& graph = get_scene();
    // Without a scene graph the edit is refused.
    if (!graph)
        return false;
    return fog_edit.step(graph, name, value, final, *this);
}

scenix::path_node_set_t ScnEditorPage::build_fog_nodes(const plexo::any_map& scene_params) const
{
    const plexo::iptr<scenix::i_scenix_t>& graph = get_scene();
    return graph ? app::build_fog_nodes(graph, scene_params) : scenix::path_node_set_t();
}

scenix::path_node_set_t ScnEditorPage::find_fog_nodes() const
{
    return app::find_fog_nodes(get_scene());
}

void ScnEditorPage::update_page()
{
    Freeze();
    // Values missing from the fog map show as white for the colour and 0 for the others.
    const plexo::any_map fog = fog_parameters(get_scene());
    // Every row other than the fog colour is taken to be a `FloatParam`, as the constructor made
    // them.
    for (const auto& [name, row] : rows) {
        if (name == sp::_fog_color_) {
            colour3 colour(1.0f, 1.0f, 1.0f);
            try_get_param(fog, name, colour);
            std::static_pointer_cast<ColorParam>(row)->SetValue(colour);
        } else {
            float value = 0.0f;
            try_get_param(fog, name, value);
            std::static_pointer_cast<FloatParam>(row)->SetValue(value);
        }
    }
    Thaw();
    Layout();
}

} // namespace app
