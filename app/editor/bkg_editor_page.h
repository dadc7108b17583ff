#pragma once

// The Editor's background page: the picture behind the scene, an image entry of the
// scene graph's own parameters (`_background_` / `_image_`). Two rows, "Color" and
// "Gain" of the image; the Color row's button changes or removes the background. Without
// a background image the page shows only "No background present".

#include "app/core/edit/edit_gesture.h"
#include "app/editor/editor_page.h"

#include <wx/gbsizer.h>
#include <wx/stattext.h>

class wxMenu;

namespace app {

class BkgEditorPage : public EditorPage {
public:
    BkgEditorPage(wxWindow* parent, app_manager_t* app);

    bool FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final) override;
    bool ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value, bool final) override;
    void ColorParamButton(MaterialFace* face, const plexo::ustring& name) override;
    bool BoolParamChanged(MaterialFace* face, const plexo::ustring& name, bool value) override;
    void update_page() override;
    void drop_gesture() override { gesture.drop(); }

    // One step of a row's edit of the background image; false without a background image
    // map to edit or when the step was refused.
    bool set_image_param(MaterialFace* face, const plexo::ustring& name, const boost::any& value, bool final);

    void show_background_menu();
    // The menu as it would be shown (the caller owns it).
    std::unique_ptr<wxMenu> make_background_menu();
    void OnChangeBackground(wxEvent& event);
    void OnRemoveBackground(wxEvent& event);

    bool shows_background() const;

    static int change_background_id();
    static int remove_background_id();

    wxStaticText* no_background_text = nullptr;
    wxGridBagSizer* grid = nullptr;
    param_rows_t rows;

private:
    edit_gesture_t gesture;
};

} // namespace app
