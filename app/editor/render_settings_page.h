#pragma once

// The Editor's renderer page: the output resolution and the quality target as two
// choices of presets with a custom entry (a dialog asks for the value), and the tone
// settings (per-channel colour, gain, gamma) as rows. Every edit is an undoable change of
// the document's "renderer" settings; the page reads the renderer only for the
// resolution and quality in force. Tone edits never lock the renderer: a drag's live
// steps apply at once and the whole drag is one undo step.

#include "app/core/edit/edit_gesture.h"
#include "app/editor/editor_page.h"

#include <boost/any.hpp>

#include <map>
#include <optional>

class wxChoice;
class wxCommandEvent;
class wxGridBagSizer;

namespace app {

class RndEditorPage : public EditorPage {
public:
    RndEditorPage(wxWindow* parent, app_manager_t* app);

    bool FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final) override;
    bool ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value, bool final) override;
    // The page has no boolean rows.
    bool BoolParamChanged(MaterialFace* face, const plexo::ustring& name, bool value) override;
    void update_page() override;
    void drop_gesture() override { tone_gestures.clear(); }

    void OnResolution(wxCommandEvent& event);
    void OnQuality(wxCommandEvent& event);

    wxGridBagSizer* grid = nullptr;
    wxChoice* resolution_choice = nullptr;
    wxChoice* quality_choice = nullptr;
    param_rows_t rows;

private:
    // A tone row's report: one gesture per parameter, as the rows report independently.
    bool tone_changed(const plexo::ustring& name, const boost::any& value, bool final);
    // The settings change of a choice, run as one undo step; false when nothing ran.
    bool run_choice(const plexo::ustring& key, const boost::any& in_force, const std::optional<boost::any>& chosen,
                    int flags);

    std::map<plexo::ustring, edit_gesture_t> tone_gestures;
};

} // namespace app
