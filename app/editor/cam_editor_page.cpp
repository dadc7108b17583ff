/*
 * The camera page works on the app manager's current sensor path. The camera node is the child
 * found by that path, and its transform node is the node at the path itself. Every change becomes
 * scenix node or node-params commands plus document-setting commands, usually wrapped in one multi
 * command and executed and recorded as a single undo step. Row drags apply live steps without
 * recording and then record one step from the drag's start. Edits pass try_modify_camera first,
 * which refuses imported or locked cameras, and update_page rebuilds every control from the scene
 * after a change.
 */
#include "app/editor/cam_editor_page.h"

#include "app/core/application/app_manager.h"
#include "app/core/camera/camera_list.h"
#include "app/core/camera/camera_scene_edit.h"
#include "app/core/commands/camera_commands.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/params_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/document/params_in_force.h"
#include "app/core/jobs/message_box.h"
#include "app/core/text/display_text.h"
#include "app/editor/bool_param.h"
#include "app/editor/editor_host.h"
#include "app/editor/float_param.h"
#include "app/editor/string_param.h"
#include "app/editor/vec2_param.h"

#include "scenix/camera_scenes.h"
#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/tooltip.h>

namespace app {

namespace sp = scenix::params;
namespace dk = document_key;
using scenix::math::vec2f;
using scenix::math::vec3f;
using command_list_t = std::vector<plexo::iptr<command::i_command_t>>;

namespace {

constexpr int flags_structure = 0x1231; // choice, duplicate, delete, rename, scene edits
constexpr int flags_final = 0x1233; // a gesture's end, a check box other than Locked
constexpr int flags_live = 0x31;
constexpr int flags_no_render = 0x1200; // Locked (and the unlock), a scene's name

// Per-scene edits keep their type: the scene functions take floats, pairs and triples.
void update_scene_value(const plexo::any_map& camera, const plexo::ustring& name, int scene, const boost::any& value,
                        plexo::any_map& out)
{
    // The scene functions are typed, so the value is matched against float, vec2f and vec3f. A
    // value of any other type leaves `out` as it was, and the edit then has no effect.
    if (const auto* f = boost::any_cast<float>(&value))
        scenix::update_scene(camera, camera, name, scene, *f, out);
    else if (const auto* v2 = boost::any_cast<vec2f>(&value))
        scenix::update_scene(camera, camera, name, scene, *v2, out);
    else if (const auto* v3 = boost::any_cast<vec3f>(&value))
        scenix::update_scene(camera, camera, name, scene, *v3, out);
}

scenix::path_t without_last(scenix::path_t path, std::size_t count)
{
    // Removing more elements than the path has gives an empty path rather than wrapping. For
    // example, {A, B, C} minus 2 is {A}, and minus 5 is {}.
    path.resize(path.size() > count ? path.size() - count : 0);
    return path;
}

// These values index the `kinds` array in edit_scenes, so their order must stay add, remove, down,
// up.
enum { edit_add, edit_remove, edit_down, edit_up };

} // namespace

CamEditorPage::CamEditorPage(wxWindow* parent, app_manager_t* app) : EditorPage(parent, app)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);

    camera_choice = new wxChoice(this, wxID_ANY);
    camera_choice->SetToolTip(_("Current Camera"));
    sizer->Add(camera_choice, 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    duplicate_button = new wxButton(this, wxWindow::NewControlId(), _("Duplicate"));
    duplicate_button->SetToolTip(_("Duplicate Camera"));
    delete_button = new wxButton(this, wxWindow::NewControlId(), _("Delete"));
    delete_button->SetToolTip(_("Delete Camera"));
    buttons->Add(duplicate_button, 1, wxEXPAND | wxALL, 5);
    buttons->Add(delete_button, 1, wxEXPAND | wxALL, 5);
    sizer->Add(buttons, 0, wxEXPAND, 0);

    auto* grid = new wxGridBagSizer(0, 0);
    grid->SetCols(3);
    grid->AddGrowableCol(1, 1);
    build_rows(grid);
    sizer->Add(grid, 0, wxEXPAND, 0);
    sizer->AddStretchSpacer(1);

    Layout();
    // The first refresh runs before the Bind calls below, so filling the controls reaches none of
    // the handlers.
    update_page();

    camera_choice->Bind(wxEVT_CHOICE, &CamEditorPage::OnCameraChoice, this);
    duplicate_button->Bind(wxEVT_BUTTON, &CamEditorPage::OnDuplicateCamera, this);
    delete_button->Bind(wxEVT_BUTTON, &CamEditorPage::OnDeleteCamera, this);
    scene_list->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &CamEditorPage::OnSceneSelected, this);
    scene_list->Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &CamEditorPage::OnSceneValueChanged, this);
    add_scene_button->Bind(wxEVT_BUTTON, &CamEditorPage::OnAddScene, this);
    delete_scene_button->Bind(wxEVT_BUTTON, &CamEditorPage::OnDeleteScene, this);
    scene_up_button->Bind(wxEVT_BUTTON, &CamEditorPage::OnSceneUp, this);
    scene_down_button->Bind(wxEVT_BUTTON, &CamEditorPage::OnSceneDown, this);
    rename_scene_button->Bind(wxEVT_BUTTON, &CamEditorPage::OnRenameScene, this);
}

void CamEditorPage::add_line(wxGridBagSizer* grid, int row)
{
    auto* line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    grid->Add(line, wxGBPosition(row, 0), wxGBSpan(1, 3), wxALL | wxEXPAND, border);
}

void CamEditorPage::build_rows(wxGridBagSizer* grid)
{
    add_line(grid, 0);
    add_string_param(nullptr, rows, this, grid, 1, sp::_name_, _("Name"));
    add_line(grid, 2);
    add_float_param(nullptr, rows, this, grid, 3, sp::_fov_, _("Field of View"), false, 1, 170, 1, 170);
    add_line(grid, 4);
    add_float_param(nullptr, rows, this, grid, 5, sp::_lens_radius_, _("Lens Radius"), false, 0, 20, 0, 10000);
    const auto focal = add_float_param(nullptr, rows, this, grid, 6, sp::_focal_distance_, _("Focal Distance"), true,
                                       0.1f, 10000, 0.01f, 100000);
    // The focal row has a button; its click arrives in FloatParamButton, which starts picking the
    // focal point in the view.
    focal->SetToolTip(new wxToolTip(_("Pick focal distance")));
    add_bool_param(nullptr, rows, this, grid, 7, sp::_auto_focus_, _("Auto Focus"));
    add_line(grid, 8);
    const auto center = add_vec2_param(nullptr, rows, this, grid, 9, sp::_center_, _("Center"), true, true, false,
                                       load_icon("Proportional", icon_colour), load_icon("Proportional", alt_icon_colour),
                                       vec2f(-1000, -1000), vec2f(1000, 1000), load_icon("Cam2p", icon_colour));
    // The center row's button arrives in Vec2ParamButton and sets two-point perspective.
    center->SetButtonLabel("2p");
    center->SetToolTip(new wxToolTip(_("Set 2-Point Perspective")));
    add_float_param(nullptr, rows, this, grid, 10, sp::_scale_, _("Scale"), false, 0.1f, 10, 0.001f, 1000);
    add_line(grid, 11);
    add_float_param(nullptr, rows, this, grid, 12, sp::_scene_dt_, _("Duration"), false, 0.001f, 100, 0.001f, 1000);
    add_float_param(nullptr, rows, this, grid, 13, sp::_transition_dt_, _("Transition"), false, 0.001f, 100, 0.001f,
                    1000);

    auto* scenes = new wxBoxSizer(wxHORIZONTAL);
    scene_list = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_NO_HEADER);
    scenes->Add(scene_list, 1, wxEXPAND, 0);
    auto* scene_buttons = new wxBoxSizer(wxVERTICAL);
    const auto scene_button = [&](const char* icon, const wxString& tip) {
        auto* button = new wxBitmapButton(this, wxWindow::NewControlId(), load_icon(icon, icon_colour));
        button->SetToolTip(tip);
        scene_buttons->Add(button, 0, 0, 0);
        return button;
    };
    add_scene_button = scene_button("SceneAdd", _("Add a new scene"));
    delete_scene_button = scene_button("SceneDelete", _("Delete Scene"));
    scene_up_button = scene_button("SceneUp", _("Move scene up"));
    scene_down_button = scene_button("SceneDown", _("Move scene down"));
    rename_scene_button = scene_button("SceneRename", _("Rename scene"));
    scenes->Add(scene_buttons, 0, wxEXPAND | wxLEFT, 5);
    // The scene list and its buttons occupy all three columns of grid row 14, between the timing
    // rows and the Locked row.
    grid->Add(scenes, wxGBPosition(14, 0), wxGBSpan(1, 3), wxEXPAND | wxALL, 5);

    add_line(grid, 15);
    // The Locked row comes last. update_page never disables it, so a locked camera can always be
    // unlocked from here.
    add_bool_param(nullptr, rows, this, grid, 16, sp::_locked_, _("Locked"));
}

scenix::path_node_ptr CamEditorPage::get_camera_node() const
{
    const auto& graph = get_scene();
    // Without an app manager the path is empty, and both node lookups below give null.
    const scenix::path_t path = app ? app->get_current_sensor_path() : scenix::path_t();
    // The camera is the child of the node at the sensor path; get_camera_transform_node returns
    // the node at that path itself.
    return graph && !path.empty() ? scenix::find_child_path_node(graph, path) : nullptr;
}

scenix::path_node_ptr CamEditorPage::get_camera_transform_node() const
{
    const auto& graph = get_scene();
    const scenix::path_t path = app ? app->get_current_sensor_path() : scenix::path_t();
    return graph && !path.empty() ? scenix::find_path_node(graph, path) : nullptr;
}

int CamEditorPage::get_current_scene() const
{
    return scenix::camera_current_scene(get_camera_node());
}

plexo::any_map CamEditorPage::time_settings() const
{
    // An unset time reads as 0: undo puts 0 back rather than leave the new time behind.
    return {{dk::current_time, app->get_current_time()}};
}

bool CamEditorPage::same_camera_params(const scenix::path_node_ptr& camera, const scenix::map_ptr& a,
                                       const scenix::map_ptr& b) const
{
    // The pointer test is the fast path. Otherwise, two maps that differ but give the same
    // parameters in force count as equal, so no command is made for them.
    return a == b || params_in_force(get_scene(), camera, a) == params_in_force(get_scene(), camera, b);
}

// ---- Refresh ----

void CamEditorPage::update_page()
{
    struct thaw_t {
        wxWindow* page;
        // The destructor thaws the page on every return, including the early one when there is no
        // camera.
        ~thaw_t() { page->Thaw(); }
    };
    Freeze();
    const thaw_t thaw{this};

    const auto camera = get_camera_node();
    // Without a camera node, the controls keep whatever they showed before.
    if (!camera)
        return;
    const plexo::any_map& params = camera->get_params()->get();
    fill_camera_choice(camera);

    std::string name = "Camera";
    try_get_param(params, sp::_name_, name);
    std::static_pointer_cast<StringParam>(rows.at(sp::_name_))->SetValue(name);

    const bool locked = app->is_current_sensor_locked();
    const bool imported = app->is_current_sensor_imported();
    // Every row except Locked follows the lock, so a locked camera can still be unlocked.
    for (const auto& [key, row] : rows) {
        if (key == sp::_locked_)
            continue;
        if (locked)
            row->Disable();
        else
            row->Enable();
    }
    // The scene buttons follow the lock only; for an imported camera, fill_scene_list makes the
    // list itself read-only instead.
    for (wxBitmapButton* button :
         {add_scene_button, delete_scene_button, scene_up_button, scene_down_button, rename_scene_button})
        button->Enable(!locked);
    // The camera named "Perspective", an imported camera and a locked camera cannot be renamed.
    // The same rule blocks deleting them.
    const bool fixed = camera->get_path().back() == plexo::ustring("Perspective") || imported || locked;
    if (fixed)
        rows.at(sp::_name_)->Disable();
    // Delete also needs another camera to take over as the current sensor; camera_after_delete
    // gives a null camera when there is none.
    delete_button->Enable(!fixed && camera_after_delete(camera).second != nullptr);

    const float time = scenix::camera_current_time(camera);
    for (const auto& [key, row] : rows) {
        // The two timing rows show the current scene's durations. The other float and pair rows
        // read the value in force at the camera's current time, so animated values show their
        // state at that moment.
        if (key == sp::_scene_dt_ || key == sp::_transition_dt_)
            std::static_pointer_cast<FloatParam>(row)->SetValue(camera_scene_duration(params, key));
        else if (auto floats = std::dynamic_pointer_cast<FloatParam>(row))
            floats->SetValue(scenix::get(params, key, time, 0.0f));
        else if (auto pair = std::dynamic_pointer_cast<Vec2Param>(row))
            pair->SetValue(scenix::get(params, key, time, vec2f(0, 0)));
        else if (auto check = std::dynamic_pointer_cast<BoolParam>(row)) {
            bool value = false;
            // A check box is set only when the entry exists; otherwise it keeps its previous
            // state.
            if (try_get_param(params, key, value))
                check->SetValue(value);
        }
    }
    fill_scene_list(params, locked || imported);
    Layout();
}

void CamEditorPage::fill_camera_choice(const scenix::path_node_ptr& camera)
{
    // Clear also deletes the CamChoiceData objects that the choice owns.
    camera_choice->Clear();
    for (const camera_entry_t& entry : list_cameras(get_scene())) {
        const int at = camera_choice->Append(display_text(entry.name), new CamChoiceData(entry.path));
        // The selection is found by path equality. When the current camera is not in the list,
        // nothing is selected.
        if (entry.path == camera->get_path())
            camera_choice->SetSelection(at);
    }
}

void CamEditorPage::fill_scene_list(const plexo::any_map& camera, bool inert)
{
    scene_list->DeleteAllItems();
    // The column is rebuilt on each refresh so that its editable mode follows the current lock and
    // import state.
    scene_list->ClearColumns();
    scene_list->AppendTextColumn(_("Scenes"), inert ? wxDATAVIEW_CELL_INERT : wxDATAVIEW_CELL_EDITABLE, 200,
                                 wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    const std::vector<plexo::any_map> scenes = camera_scene_entries(camera);
    // With fewer than two scenes, the list keeps only its column and shows no rows.
    if (scenes.size() < 2)
        return;
    for (const plexo::any_map& scene : scenes) {
        std::string name = "Scene";
        try_get_param(scene, sp::_name_, name);
        wxVector<wxVariant> row;
        row.push_back(wxVariant(display_text(name)));
        scene_list->AppendItem(row);
    }
    const int current = scenix::camera_current_scene(camera);
    // The current index is checked against the row count before selecting, since the stored index
    // can point past the list.
    if (current >= 0 && current < scene_list->GetItemCount())
        scene_list->SelectRow(unsigned(current));
}

// ---- The modify check ----

bool CamEditorPage::check_camera_modifiable(wxWindow*)
{
    if (!app)
        return true; // no document, no camera to protect
    const long style = wxYES_NO | wxICON_INFORMATION | wxCENTRE;
    // At most one question is asked: an imported camera offers a duplicate, and a locked one
    // offers an unlock. Either way the result is false, so the edit that asked is dropped even
    // when the user answers yes.
    if (app->is_current_sensor_imported()) {
        if (message_box(_("Imported cameras cannot be modified. Duplicate it?"), _("Warning"), style) == wxYES)
            duplicate_current_camera();
        return false;
    }
    if (app->is_current_sensor_locked()) {
        // make_unlock_camera_command may give no command, and then nothing is executed.
        if (message_box(_("The camera is locked. Unlock?"), _("Warning"), style) == wxYES)
            if (const auto command = make_unlock_camera_command(*app))
                execute_and_record_command(command);
        return false;
    }
    return true;
}

bool CamEditorPage::try_modify_camera()
{
    if (check_camera_modifiable(this))
        return true;
    // After a refusal, update_controls is queued to run once the current event is finished rather
    // than inside it.
    CallAfter(&CamEditorPage::update_controls);
    return false;
}

// ---- Parameter edits ----

bool CamEditorPage::FloatParamChanged(MaterialFace*, const plexo::ustring& name, float value, bool final)
{
    return set_camera_param(name, value, final);
}

void CamEditorPage::FloatParamButton(MaterialFace*, const plexo::ustring& name)
{
    // The modify check comes first, so a locked or imported camera asks before any picking starts.
    // Only the focal row's button does anything here.
    if (!try_modify_camera() || name != sp::_focal_distance_)
        return;
    if (editor_host_t* host = find_editor_host(this))
        CallAfter([host] { host->pick_focus_point(); });
}

bool CamEditorPage::Vec2ParamChanged(MaterialFace*, const plexo::ustring& name, const vec2f& value, bool final)
{
    return set_camera_param(name, value, final);
}

void CamEditorPage::Vec2ParamButton(MaterialFace*, const plexo::ustring&)
{
    if (editor_host_t* host = find_editor_host(this))
        CallAfter([host] { host->set_two_point_perspective(); });
}

bool CamEditorPage::ColorParamChanged(MaterialFace*, const plexo::ustring& name, const colour3& value, bool final)
{
    return set_camera_param(name, vec3f(value[0], value[1], value[2]), final);
}

void CamEditorPage::drop_gesture()
{
    // Forgets the drag without recording anything; the next non-final step then starts a new drag.
    dragging = false;
    drag_start_camera_map = last_camera_map = nullptr;
    drag_start_transform_map = last_transform_map = nullptr;
}

bool CamEditorPage::set_camera_param(const plexo::ustring& name, const boost::any& value, bool final)
{
    if (!try_modify_camera())
        return false;
    const auto& graph = get_scene();
    const auto camera = get_camera_node();
    const auto transform = get_camera_transform_node();
    if (!camera || !transform)
        return false;
    const plexo::any_map& camera_map = camera->get_params()->get();
    // get_params() supplies the values being edited, while get_local_params() is the map that the
    // node commands replace and compare against.
    const scenix::map_ptr camera_local = camera->get_local_params();
    const scenix::map_ptr transform_now = transform->get_transform_params();
    const plexo::any_map transform_map = contents_of(transform_now);

    // The first live step of a drag stores the starting maps twice: drag_start_* for the recorded
    // step at the end, and last_* as the base of each following live step.
    if (!final && !dragging) {
        drag_start_camera_map = last_camera_map = camera_local;
        drag_start_transform_map = last_transform_map = transform_now;
        dragging = true;
    }

    plexo::any_map a = camera_map;
    plexo::any_map b = transform_map;
    // Scene parameters are written into the scene nearest the current one. The two durations are
    // retimed, which can change the transform as well. Everything else is set directly in the
    // camera map.
    if (camera_scene_params().count(name)) {
        update_scene_value(camera_map, name, nearest_scene(camera_map, scenix::camera_current_scene(camera_map)),
                           value, a);
    } else if ((name == sp::_scene_dt_ || name == sp::_transition_dt_) && boost::any_cast<float>(&value)) {
        camera_edit_t edit;
        retime_camera_scene(camera_map, transform_map, name, boost::any_cast<float>(value), edit);
        a = std::move(edit.camera);
        b = std::move(edit.transform);
    } else {
        a[name] = value;
    }
    const scenix::map_ptr next_camera = local_or_unchanged(graph, camera, graph->make_params(std::move(a)));
    const scenix::map_ptr made_transform = graph->make_params(std::move(b));
    // The new transform map is compared with one made from the untouched values. When they match,
    // transform_now itself is kept, so commands_from sees no transform change and makes no
    // transform command.
    const scenix::map_ptr next_transform =
        made_transform == graph->make_params(transform_map) ? transform_now : made_transform;

    // Builds up to two commands, from the given old maps to the next maps, and returns an empty
    // list when neither changes.
    const auto commands_from = [&](const scenix::map_ptr& old_camera, const scenix::map_ptr& old_transform) {
        command_list_t commands;
        if (!same_camera_params(camera, old_camera, next_camera))
            commands.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_node, camera,
                                                                  old_camera, next_camera));
        if (old_transform != next_transform)
            commands.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_transform,
                                                                  transform, old_transform, next_transform));
        return commands;
    };

    if (!final) {
        // A live step goes from the maps the previous live step applied, not from the drag's
        // start, and is executed without being recorded.
        const command_list_t live = commands_from(last_camera_map, last_transform_map);
        if (live.empty())
            return true;
        if (!execute_command(create_multi_command(app, live, flags_live))) {
            // Declined: what the earlier steps applied stays, as one undo step.
            dragging = false;
            command_list_t kept;
            if (!same_camera_params(camera, drag_start_camera_map, last_camera_map))
                kept.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_node, camera,
                                                                  drag_start_camera_map, last_camera_map));
            if (drag_start_transform_map != last_transform_map)
                kept.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_transform,
                                                                  transform, drag_start_transform_map,
                                                                  last_transform_map));
            if (!kept.empty())
                record_command(create_multi_command(app, kept, flags_final));
            return false;
        }
        // Only a step that succeeded becomes the base of the next live step.
        last_camera_map = next_camera;
        last_transform_map = next_transform;
        return true;
    }

    if (!dragging) {
        // A lone final step (no live step before it): one step of its own from the state now.
        const command_list_t commands = commands_from(camera_local, transform_now);
        // A step that changes nothing counts as done and records no empty undo step.
        return commands.empty() || execute_and_record_command(create_multi_command(app, commands, flags_final));
    }
    dragging = false;
    // The scene normally holds the value already (the row sends the last live value again);
    // when it does not, it is applied before the gesture is recorded.
    const command_list_t pending = commands_from(camera_local, transform_now);
    // The final value may differ from the last live one. It is applied first, and a refusal here
    // leaves the drag unrecorded.
    if (!pending.empty() && !execute_command(create_multi_command(app, pending, flags_live)))
        return false;
    last_camera_map = next_camera;
    last_transform_map = next_transform;
    // The recorded step spans from the drag's start to the final value, so the whole drag is
    // undone at once.
    const command_list_t recorded = commands_from(drag_start_camera_map, drag_start_transform_map);
    if (!recorded.empty())
        record_command(create_multi_command(app, recorded, flags_final));
    return true;
}

bool CamEditorPage::BoolParamChanged(MaterialFace*, const plexo::ustring& name, bool value)
{
    // There is no modify check here: the Locked box must work on a locked camera, and update_page
    // disables the other check boxes while the camera is locked.
    const auto& graph = get_scene();
    const auto camera = get_camera_node();
    // Without a camera the click is accepted and ignored.
    if (!camera)
        return true;
    plexo::any_map values = camera->get_params()->get();
    values[name] = value;
    const scenix::map_ptr current = camera->get_local_params();
    const scenix::map_ptr next = local_or_unchanged(graph, camera, graph->make_params(std::move(values)));
    if (next != current)
        execute_and_record_command(create_multi_command(
            app, {scenix::create_node_params_command(graph, scenix::node_params_command_node, camera, current, next)},
            name == sp::_locked_ ? flags_no_render : flags_final));
    return true;
}

// ---- Name ----

bool CamEditorPage::StringParamChanged(MaterialFace*, const plexo::ustring&, const std::string& text)
{
    // A rename is done by replacing nodes, not by editing a name. The old camera and transform are
    // removed, new ones are made under the new names, and the current sensor is pointed at the new
    // transform, all in one undo step.
    if (!try_modify_camera())
        return false;
    const auto& graph = get_scene();
    const auto camera = get_camera_node();
    const auto transform = get_camera_transform_node();
    if (!camera || !transform)
        return false;
    if (text.empty()) {
        // An empty name would make an empty path element.
        update_page();
        return false;
    }
    // The transform is named after the camera, e.g. "Side" gives "Side Transform" in English; the
    // word is translated.
    const std::string transform_name = text + " " + wxGetTranslation("Transform").utf8_string();
    // The camera's path is parent / transform / camera, so dropping two elements gives the parent
    // that both new paths are built under.
    const scenix::path_t parent = without_last(camera->get_path(), 2);
    scenix::path_t transform_path = parent;
    transform_path.push_back(plexo::ustring(transform_name));
    scenix::path_t camera_path = transform_path;
    camera_path.push_back(plexo::ustring(text));
    const auto index = graph->get_path_nodes();
    // Either name already existing would clash, so both paths are checked before anything is
    // built.
    if (index->find(transform_path) || index->find(camera_path)) {
        message_box(_("There is already a camera with this name, please use a different name."), _("Warning"),
                    wxOK | wxCENTRE);
        update_page();
        return false;
    }

    plexo::any_map transform_params = transform->get_params()->get();
    transform_params[sp::_name_] = transform_name;
    plexo::any_map camera_params = camera->get_params()->get();
    camera_params[sp::_name_] = text;
    // The factories name a path after `_name_` under the parent they are given; both
    // paths were found free above.
    const auto new_transform = scenix::create_transform_path_node(graph, parent, transform_params,
                                                                  contents_of(transform->get_transform_params()), 0, 1, 0);
    const auto new_camera = scenix::create_camera_path_node(graph, new_transform->get_path(), camera_params,
                                                            contents_of(camera->get_transform_params()));
    // old_settings holds the current sensor only when the document has one, so undo restores
    // exactly what was there.
    plexo::any_map old_settings;
    if (const auto it = app->document_settings.find(dk::current_sensor); it != app->document_settings.end())
        old_settings[dk::current_sensor] = it->second;
    // The removal comes before the addition in one multi command, and the settings change follows
    // so that the current sensor names a node that exists.
    execute_and_record_command(create_multi_command(
        app,
        {scenix::create_node_command(graph, scenix::node_command_remove, {camera, transform}),
         scenix::create_node_command(graph, scenix::node_command_add, {new_transform, new_camera}),
         create_params_command(app, old_settings,
                               {{dk::current_sensor, scenix::path_to_any_vector(new_transform->get_path())}}, 0)},
        flags_structure));
    return true;
}

// ---- Camera choice, duplicate, delete ----

void CamEditorPage::OnCameraChoice(wxCommandEvent&)
{
    const int at = camera_choice->GetSelection();
    if (at == wxNOT_FOUND)
        return;
    // Each entry carries the CamChoiceData made in fill_camera_choice; the dynamic_cast returns
    // null for any other client object.
    const auto* data = dynamic_cast<CamChoiceData*>(camera_choice->GetClientObject(unsigned(at)));
    const auto& graph = get_scene();
    if (!data || !graph)
        return;
    const auto camera = scenix::find_path_node(graph, data->path);
    // The current sensor names the transform, which is the camera path without its last element.
    const auto transform = scenix::find_path_node(graph, without_last(data->path, 1));
    if (!camera || !transform)
        return;
    // Undo gets back the previous current sensor and time. The new state takes the chosen camera's
    // path and its own current time, in one step.
    plexo::any_map old_settings = time_settings();
    if (const auto it = app->document_settings.find(dk::current_sensor); it != app->document_settings.end())
        old_settings[dk::current_sensor] = it->second;
    execute_and_record_command(create_params_command(
        app, old_settings,
        {{dk::current_sensor, scenix::path_to_any_vector(transform->get_path())},
         {dk::current_time, scenix::camera_current_time(camera)}},
        flags_structure));
}

void CamEditorPage::duplicate_current_camera()
{
    if (const auto command = make_duplicate_camera_command(*app))
        execute_and_record_command(command);
}

void CamEditorPage::OnDuplicateCamera(wxCommandEvent&)
{
    duplicate_current_camera();
}

std::pair<scenix::path_node_ptr, scenix::path_node_ptr>
CamEditorPage::camera_after_delete(const scenix::path_node_ptr& leaving) const
{
    const auto& graph = get_scene();
    // "Perspective" is preferred when it exists and is not the camera leaving. Its camera is the
    // child of its transform.
    const auto [transform, camera] = scenix::find_camera_by_name(graph, "Perspective");
    if (camera && camera != leaving)
        return {transform, scenix::find_child_path_node(graph, transform->get_path())};
    // Projects may have no "Perspective": the first other camera takes over.
    for (const camera_entry_t& entry : list_cameras(graph)) {
        if (entry.path == leaving->get_path())
            continue;
        const auto other = scenix::find_path_node(graph, entry.path);
        const auto holder = scenix::find_path_node(graph, without_last(entry.path, 1));
        if (other && holder)
            return {holder, other};
    }
    // A pair of nulls means there is no successor: update_page disables Delete, and OnDeleteCamera
    // returns without a change.
    return {};
}

void CamEditorPage::OnDeleteCamera(wxCommandEvent&)
{
    const auto& graph = get_scene();
    const auto camera = get_camera_node();
    const auto transform = get_camera_transform_node();
    if (!camera || !transform)
        return;
    // The successor is chosen before the removal so that the current sensor and time can move to
    // it in the same undo step.
    const auto [next_transform, next_camera] = camera_after_delete(camera);
    if (!next_camera)
        return;
    plexo::any_map old_settings = time_settings();
    if (const auto it = app->document_settings.find(dk::current_sensor); it != app->document_settings.end())
        old_settings[dk::current_sensor] = it->second;
    execute_and_record_command(create_multi_command(
        app,
        {scenix::create_node_command(graph, scenix::node_command_remove, {camera, transform}),
         create_params_command(app, old_settings,
                               {{dk::current_sensor, scenix::path_to_any_vector(next_transform->get_path())},
                                {dk::current_time, scenix::camera_current_time(next_camera)}},
                               0)},
        flags_structure));
}

// ---- Scenes ----

void CamEditorPage::edit_scenes(int edit)
{
    if (!try_modify_camera())
        return;
    const auto& graph = get_scene();
    const auto camera = get_camera_node();
    const auto transform = get_camera_transform_node();
    if (!camera || !transform)
        return;
    const plexo::any_map& camera_map = camera->get_params()->get();
    const scenix::map_ptr transform_now = transform->get_transform_params();
    camera_edit_t out;
    // Indexed by the edit_* value, whose order matches this array.
    const scene_edit_t kinds[] = {scene_edit_t::add, scene_edit_t::remove, scene_edit_t::move_down,
                                  scene_edit_t::move_up};
    // A false result from edit_camera_scenes means no edit was made, and no command is built.
    if (!edit_camera_scenes(camera_map, contents_of(transform_now), get_current_scene(), kinds[edit], out))
        return;
    // Three commands form one undo step: the camera map, the transform map, and the current time
    // moved to out.time.
    execute_and_record_command(create_multi_command(
        app,
        {scenix::create_node_params_command(graph, scenix::node_params_command_node, camera,
                                            camera->get_local_params(), graph->make_params(std::move(out.camera))),
         scenix::create_node_params_command(graph, scenix::node_params_command_transform, transform, transform_now,
                                            graph->make_params(std::move(out.transform))),
         create_params_command(app, time_settings(), {{dk::current_time, out.time}}, 0)},
        flags_structure));
}

void CamEditorPage::OnAddScene(wxCommandEvent&) { edit_scenes(edit_add); }
void CamEditorPage::OnDeleteScene(wxCommandEvent&) { edit_scenes(edit_remove); }
void CamEditorPage::OnSceneUp(wxCommandEvent&) { edit_scenes(edit_up); }
void CamEditorPage::OnSceneDown(wxCommandEvent&) { edit_scenes(edit_down); }

void CamEditorPage::OnRenameScene(wxCommandEvent&)
{
    if (!try_modify_camera())
        return;
    const wxDataViewItem item = scene_list->GetSelection();
    // This only opens in-place editing of the first column; the new text arrives in
    // OnSceneValueChanged.
    if (item.IsOk() && scene_list->GetColumnCount() > 0)
        scene_list->EditItem(item, scene_list->GetColumn(0));
}

void CamEditorPage::OnSceneValueChanged(wxDataViewEvent&)
{
    const auto& graph = get_scene();
    const auto camera = get_camera_node();
    // The edited row is taken to be the selected row.
    const int k = scene_list->GetSelectedRow();
    if (!camera || k == wxNOT_FOUND)
        return;
    plexo::any_map values = camera->get_params()->get();
    std::vector<plexo::any_map> scenes = camera_scene_entries(values);
    if (std::size_t(k) >= scenes.size())
        return;
    plexo::any_map* scene = &scenes[std::size_t(k)];
    const std::string name = scene_list->GetTextValue(unsigned(k), 0).utf8_string();
    std::string present;
    // An unchanged name makes no command, so ending an edit without typing records nothing.
    if (try_get_param(*scene, sp::_name_, present) && present == name)
        return;
    (*scene)[sp::_name_] = name;
    // The whole scene list is written back with the one name changed.
    values[sp::_scenes_] = scenes;
    execute_and_record_command(create_multi_command(
        app,
        {scenix::create_node_params_command(graph, scenix::node_params_command_node, camera,
                                            camera->get_local_params(), graph->make_params(std::move(values)))},
        flags_no_render));
}

void CamEditorPage::OnSceneSelected(wxDataViewEvent&)
{
    // update_page selects the current row while the page is frozen, and that selection must not
    // become an edit.
    if (IsFrozen())
        return; // the refresh selecting the current row
    SetFocus();
    // The selection is applied after this event returns, reading the selected row again at that
    // time.
    CallAfter(&CamEditorPage::apply_selected_scene);
}

void CamEditorPage::apply_selected_scene()
{
    const auto& graph = get_scene();
    const auto camera = get_camera_node();
    if (!camera)
        return;
    const int i = get_current_scene();
    const int k = scene_list->GetSelectedRow();
    // With no row selected, the current scene's row is selected again and nothing is recorded.
    if (k == wxNOT_FOUND) {
        if (i >= 0 && i < scene_list->GetItemCount())
            scene_list->SelectRow(unsigned(i));
        return;
    }
    if (k == i)
        return;
    plexo::any_map values = camera->get_params()->get();
    // Sets the current scene index and moves the time to that scene's time in one undo step. For
    // example, choosing row 2 makes scene 2 current at scenix::camera_scene_time(camera, 2).
    values[sp::_current_scene_] = k;
    execute_and_record_command(create_multi_command(
        app,
        {scenix::create_node_params_command(graph, scenix::node_params_command_node, camera,
                                            camera->get_local_params(), graph->make_params(std::move(values))),
         create_params_command(app, time_settings(), {{dk::current_time, scenix::camera_scene_time(camera, k)}}, 0)},
        flags_structure));
}

} // namespace app
