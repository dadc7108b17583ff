#pragma once

// The Editor's environment page: the image-based light around the scene (the light of
// type `_hdri_` and its transform). Four rows: "Color" and "Gain" of the light's image,
// the transform's "Rotation" about the up axis and the light's "Inclination"; the Color
// row's button offers to set, change or remove the environment image. Without an image
// the page shows only "No environment present".

#include "app/core/edit/edit_gesture.h"
#include "app/editor/editor_page.h"

#include <wx/gbsizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <vector>

class wxMenu;

namespace app {

class EnvEditorPage : public EditorPage {
public:
    EnvEditorPage(wxWindow* parent, app_manager_t* app);

    bool FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final) override;
    bool ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value, bool final) override;
    void ColorParamButton(MaterialFace* face, const plexo::ustring& name) override;
    bool BoolParamChanged(MaterialFace* face, const plexo::ustring& name, bool value) override;
    void update_page() override;
    void drop_gesture() override { gesture.drop(); }

    // One step of a row's edit; false when the edit was refused (or there is no
    // environment light with an image map to edit).
    bool set_environment_param(MaterialFace* face, const plexo::ustring& name, const boost::any& value, bool final);

    // The Color row's menu: "Set Environment", or "Change Environment" and "Remove
    // Environment" while the light has an image.
    void show_environment_menu();
    // The menu as it would be shown now (the caller owns it).
    std::unique_ptr<wxMenu> make_environment_menu();
    void OnChangeEnvironment(wxEvent& event);
    void OnRemoveEnvironment(wxEvent& event);

    // Whether the page shows the environment's rows (false: only the no-environment text).
    bool shows_environment() const;

    // The two menu ids, the same for the whole run.
    static int change_environment_id();
    static int remove_environment_id();

    wxStaticText* no_environment_text = nullptr;
    wxGridBagSizer* grid = nullptr;
    std::vector<wxStaticLine*> separators;
    param_rows_t rows;

private:
    edit_gesture_t gesture;
};

} // namespace app
