#pragma once

// The material page of the Editor: shows and edits the materials of the selected geometry
// instances. A status line with Save and Reset, "Two Sided" and the name, the front and
// back faces (a notebook for two-sided materials, one face otherwise), index of
// refraction, displacement and tessellation, and a switch between the basic and the
// advanced rows. Every change is one undoable command (app/core/commands/material_edit.h);
// the texture buttons of the rows set, change, retype and remove textures and preview
// them on hover (app/core/commands/material_textures.h).

#include "app/core/commands/material_edit.h"
#include "app/editor/editor_page.h"
#include "app/editor/material_face.h"

#include <wx/string.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class wxAuiNotebook;
class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxMenu;
class wxScrolledWindow;
class wxStaticLine;
class wxStaticText;

namespace app {

class TexturePreview;

class MatEditorPage : public EditorPage {
public:
    MatEditorPage(wxWindow* parent, app_manager_t* app);
    ~MatEditorPage() override;

    bool FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final) override;
    void FloatParamButton(MaterialFace* face, const plexo::ustring& name) override;
    void FloatParamHover(MaterialFace* face, const plexo::ustring& name, bool inside) override;
    bool Vec2ParamChanged(MaterialFace* face, const plexo::ustring& name, const vec2f& value, bool final) override;
    bool ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value, bool final) override;
    void ColorParamButton(MaterialFace* face, const plexo::ustring& name) override;
    void ColorParamHover(MaterialFace* face, const plexo::ustring& name, bool inside) override;
    bool BoolParamChanged(MaterialFace* face, const plexo::ustring& name, bool value) override;
    bool StringParamChanged(MaterialFace* face, const plexo::ustring& name, const std::string& value) override;
    void update_page() override;
    void drop_gesture() override { drag.drop(); }

    // The texture button's menu for a parameter, its items bound to the handlers below.
    std::unique_ptr<wxMenu> build_texture_menu(MaterialFace* face, const plexo::ustring& name);
    void show_texture_menu(MaterialFace* face, const plexo::ustring& name);
    void show_texture_preview(MaterialFace* face, const plexo::ustring& name, bool entering);
    void OnSetTexture(MaterialFace* face, const plexo::ustring& name);
    void OnRemoveTexture(MaterialFace* face, const plexo::ustring& name);
    void OnTextureType(MaterialFace* face, const plexo::ustring& name, const plexo::ustring& type);

    void OnSaveMaterial(wxCommandEvent& event);
    void OnResetMaterial(wxCommandEvent& event);
    void OnShowAdvanced(wxCommandEvent& event);

    // Pops a menu up over the page at the pointer; modal on GTK, so tests put their own
    // in (it gets the built menu and may send one of its items). Returns the previous one;
    // an empty one restores the popup.
    using menu_presenter_t = std::function<void(wxWindow* page, wxMenu& menu)>;
    static menu_presenter_t set_menu_presenter(menu_presenter_t presenter);
    // The warning about a texture outside the project folder; answers whether "Don't
    // show this message again" was ticked. Replaceable like the menu.
    using absolute_path_warning_t = std::function<bool(wxWindow* page, const wxString& message)>;
    static absolute_path_warning_t set_absolute_path_warning(absolute_path_warning_t warning);

    wxScrolledWindow* panel = nullptr;
    wxBoxSizer* sizer = nullptr;
    wxBoxSizer* top_sizer = nullptr;
    wxBitmapButton* save_button = nullptr;
    wxBitmapButton* reset_button = nullptr;
    wxButton* advanced_button = nullptr;
    std::vector<wxStaticLine*> lines;
    wxAuiNotebook* notebook = nullptr;
    TexturePreview* preview = nullptr;
    param_rows_t rows;
    // The Front tab, the Back tab, and the single face of one-sided materials.
    std::array<std::shared_ptr<MaterialFace>, 3> faces;
    wxStaticText* status_text = nullptr;
    material_drag_t drag;
    std::set<plexo::ustring> advanced_params;
    std::set<plexo::ustring> basic_params;
    int advanced_height = -1;
    int basic_height = -1;

private:
    material_scope_t scope() const;
    bool apply_param_edit(MaterialFace* face, const plexo::ustring& name, const material_value_t& value, bool final);
    bool learning_mode() const;
    void show_rows(const param_rows_t& face_rows, const std::set<plexo::ustring>& visible);
};

} // namespace app
