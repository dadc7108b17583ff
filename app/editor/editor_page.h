#pragma once

// The base of the Editor's pages. A page builds parameter rows, binds each row's reports
// to its own virtual handlers (with the row's parameter name and material face), and
// turns edits into commands that the main window runs: live steps executed, the end of a
// gesture recorded, one-shot edits executed and recorded (edit_gesture_t).

#include "app/core/commands/command_target.h"
#include "app/core/edit/edit_gesture.h"
#include "app/core/edit/hsv.h"
#include "app/editor/param.h"
#include "app/editor/vec2_param.h"
#include "app/ui/ui_style.h"

#include "scenix/path_node.h"
#include "scenix/scenix.h"

#include "plexo/ustring.h"
#include "undo/interfaces.h"

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <boost/any.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

class wxGridBagSizer;

namespace app {

class app_manager_t;
class MainFrame;
class MaterialFace;
class BoolParam;
class ColorParam;
class FloatParam;
class StringParam;
struct editor_host_t;

using param_rows_t = std::map<plexo::ustring, std::shared_ptr<Param>>;

class EditorPage : public wxPanel, public command_target_t {
public:
    EditorPage(wxWindow* parent, app_manager_t* app);

    // Refreshes the page from the document.
    virtual void update_controls();

    // Row reports, by parameter name (and material face on the material page). A Changed
    // handler answers whether it took the change: false ends a row's gesture.
    virtual bool FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final);
    virtual void FloatParamButton(MaterialFace* face, const plexo::ustring& name);
    virtual void FloatParamHover(MaterialFace* face, const plexo::ustring& name, bool inside);
    virtual bool Vec2ParamChanged(MaterialFace* face, const plexo::ustring& name, const vec2f& value, bool final);
    virtual void Vec2ParamButton(MaterialFace* face, const plexo::ustring& name);
    virtual bool ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value, bool final);
    virtual void ColorParamButton(MaterialFace* face, const plexo::ustring& name);
    virtual void ColorParamHover(MaterialFace* face, const plexo::ustring& name, bool inside);
    virtual bool BoolParamChanged(MaterialFace* face, const plexo::ustring& name, bool value);
    virtual bool StringParamChanged(MaterialFace* face, const plexo::ustring& name, const std::string& value);
    // Shows the document's values in the rows without their reports.
    virtual void update_page();
    // The document was replaced: a gesture still open belongs to the old one and to its undo
    // history, both gone, so it is dropped unrecorded; the next edit starts a gesture of its
    // own on the new document.
    virtual void drop_gesture() {}

    app_manager_t* get_app() const { return app; }
    // The current document's graph: fetched on every use, as a new document replaces it.
    const plexo::iptr<scenix::i_scenix_t>& get_scene() const;
    MainFrame* get_main_frame() const;
    // An interface icon at 16 x 16 in the given colour.
    wxBitmap load_icon(const wxString& name, const wxColour& colour) const;
    const ui_style_t& get_style() const { return style; }

    // Commands go to the main window. execute_command and execute_and_record_command
    // answer whether the command ran (false: declined, or no main window).
    bool execute_and_record_command(const plexo::iptr<command::i_command_t>& command) override;
    bool execute_command(const plexo::iptr<command::i_command_t>& command) override;
    void record_command(const plexo::iptr<command::i_command_t>& command) override;

    // A scene-graph command from one map object to another (no flags of its own).
    using command_maker_t =
        std::function<plexo::iptr<command::i_command_t>(const scenix::map_ptr& from, const scenix::map_ptr& to)>;

    // One step of a gesture: `current` is the edited object's map object, `next` the
    // edited one. Live commands carry live_flags, recorded ones final_flags. The answer
    // is the Changed handler's.
    bool run_gesture_step(edit_gesture_t& gesture, const scenix::map_ptr& current, const scenix::map_ptr& next,
                          bool final, const command_maker_t& make, int live_flags, int final_flags);

    // A step that writes `value` under `name` into the path node's local node parameters.
    bool edit_node_param(edit_gesture_t& gesture, const scenix::path_node_ptr& node, const plexo::ustring& name,
                         const boost::any& value, bool final, int live_flags, int final_flags);

    // Whether `map` holds `value` under `name` (compared as values).
    static bool holds_value(const scenix::map_ptr& map, const plexo::ustring& name, const boost::any& value);

    // Row factories: each row goes into `rows` under its parameter name, replacing (and
    // releasing) one made before under that name.
    std::shared_ptr<FloatParam> add_float_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                                const wxString& label, bool has_button, float slider_min,
                                                float slider_max, float value_min, float value_max);
    std::shared_ptr<ColorParam> add_color_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                                const wxString& label, bool has_button);
    std::shared_ptr<Vec2Param> add_vec2_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                              wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                              const wxString& label, bool has_button, bool has_toggle, bool toggle_on,
                                              const wxBitmap& toggle_bitmap, const wxBitmap& toggle_pressed_bitmap,
                                              const vec2f& min, const vec2f& max, const wxBitmap& button_bitmap);
    std::shared_ptr<BoolParam> add_bool_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                              wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                              const wxString& label);
    std::shared_ptr<BoolParam> add_bool_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                              wxSizer* list, int index, const plexo::ustring& name,
                                              const wxString& label);
    std::shared_ptr<StringParam> add_string_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                  wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                                  const wxString& label);
    std::shared_ptr<StringParam> add_string_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                  wxSizer* list, int index, const plexo::ustring& name,
                                                  const wxString& label);

protected:
    app_manager_t* app;
    int border;
    wxColour icon_colour;
    wxColour alt_icon_colour;

private:
    editor_host_t* host() const;

    ui_style_t style;
};

} // namespace app
