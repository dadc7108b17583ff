/*
 * The background page edits the image map under the scene graph's own parameters. Row edits arrive
 * through FloatParamChanged and ColorParamChanged and go to set_image_param, which rebuilds the
 * parameter map with one image entry replaced and hands it to run_gesture_step with the page's
 * gesture. The menu behind the Color row's button builds scene-params commands that are executed
 * and recorded as one step each. update_page reads the image map back and shows either the rows or
 * the "No background present" text.
 */
#include "app/editor/bkg_editor_page.h"

#include "app/core/commands/multi_command.h"
#include "app/core/document/param_access.h"
#include "app/editor/color_param.h"
#include "app/editor/float_param.h"
#include "app/editor/scene_image_choice.h"

#include "scenix/commands.h"
#include "scenix/params.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

namespace app {

namespace sp = scenix::params;
using scenix::math::vec3f;

namespace {

// Passed to run_gesture_step together with recorded_flags; the menu commands use recorded_flags
// only.
constexpr int live_flags = 0x21;
constexpr int recorded_flags = 0x1223;

// The background's image map in the scene parameters; null without one.
const plexo::any_map* background_image(const scenix::map_ptr& scene_params)
{
    if (!scene_params)
        return nullptr;
    const plexo::any_map* background = find_param<plexo::any_map>(scene_params->get(), sp::_background_);
    // The image map sits two levels down, under _background_ and then _image_; when the first
    // level yields null, the second is not looked up.
    return background ? find_param<plexo::any_map>(*background, sp::_image_) : nullptr;
}

plexo::iptr<command::i_command_t> scene_params_command(const plexo::iptr<scenix::i_scenix_t>& graph,
                                                       const scenix::map_ptr& from, const scenix::map_ptr& to)
{
    return scenix::create_scenix_params_command(graph, 0, from, to);
}

} // namespace

int BkgEditorPage::change_background_id()
{
    // The id is allocated once on the first call, so make_background_menu and the Bind calls in
    // show_background_menu always agree on it.
    static const int id = wxNewId();
    return id;
}

int BkgEditorPage::remove_background_id()
{
    static const int id = wxNewId();
    return id;
}

BkgEditorPage::BkgEditorPage(wxWindow* parent, app_manager_t* app) : EditorPage(parent, app)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    no_background_text = new wxStaticText(this, wxID_ANY, _("No background present"), wxDefaultPosition,
                                          wxDefaultSize, 0, "staticText");
    sizer->Add(no_background_text, 0, wxALL | wxEXPAND, 5);

    grid = new wxGridBagSizer(0, 0);
    grid->SetCols(3);
    grid->AddGrowableCol(1, 1);
    // Rows are keyed by parameter name. update_page finds them again with rows.at and
    // static_pointer_cast, so the key and the row type here must match the ones used there.
    add_color_param(nullptr, rows, this, grid, 0, sp::_scale_, _("Color"), true);
    add_float_param(nullptr, rows, this, grid, 1, sp::_gain_, _("Gain"), false, 0.01f, 10.0f, 0.01f, 100.0f);
    sizer->Add(grid, 0, wxEXPAND, 0);
    sizer->AddStretchSpacer(1);

    Fit();
    Layout();
    // The rows are created with no scene values; this first refresh fills them and picks which
    // part of the page is visible.
    update_page();
}

bool BkgEditorPage::FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final)
{
    return set_image_param(face, name, value, final);
}

bool BkgEditorPage::ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value, bool final)
{
    // The image keeps its scale as a vec3f (update_page reads it as one), so the colour is copied
    // component by component.
    return set_image_param(face, name, vec3f(value[0], value[1], value[2]), final);
}

void BkgEditorPage::ColorParamButton(MaterialFace*, const plexo::ustring& name)
{
    // Only the Color row, keyed by _scale_, has a button here; it opens the change/remove menu.
    if (name == sp::_scale_)
        show_background_menu();
}

bool BkgEditorPage::BoolParamChanged(MaterialFace*, const plexo::ustring&, bool)
{
    // The page adds no check box, so such a call is accepted and ignored.
    return true;
}

bool BkgEditorPage::set_image_param(MaterialFace*, const plexo::ustring& name, const boost::any& value, bool final)
{
    const auto& graph = get_scene();
    if (!graph)
        return false;
    const scenix::map_ptr current = graph->get_params();
    // The background may have been removed since the rows were shown; the step is then refused
    // instead of recreating the entries.
    if (!background_image(current))
        return false; // the rows are only shown while there is an image to edit
    // The edit is made on a copy of the whole parameter map. Only the one image entry differs, and
    // make_params turns the copy into the map the step moves to.
    plexo::any_map values = current->get();
    auto& background = boost::any_cast<plexo::any_map&>(values[sp::_background_]);
    auto& image = boost::any_cast<plexo::any_map&>(background[sp::_image_]);
    image[name] = value;
    const scenix::map_ptr next = graph->make_params(std::move(values));
    const command_maker_t make = [&](const scenix::map_ptr& from, const scenix::map_ptr& to) {
        return scene_params_command(graph, from, to);
    };
    // final tells run_gesture_step whether this is the last step of a drag. The gesture member
    // keeps state between the steps of one drag, and drop_gesture clears it.
    run_gesture_step(gesture, current, next, final, make, live_flags, recorded_flags);
    return true;
}

bool BkgEditorPage::shows_background() const
{
    // The grid being shown in the page sizer is what marks a background as present, since
    // update_page shows exactly one of grid and text.
    return GetSizer()->IsShown(grid);
}

void BkgEditorPage::update_page()
{
    Freeze();
    // Everything is hidden first, and then exactly one part is shown again. Freeze and Thaw keep
    // the page from being drawn in between.
    GetSizer()->ShowItems(false);
    const auto& graph = get_scene();
    const plexo::any_map* image = graph ? background_image(graph->get_params()) : nullptr;
    if (!image) {
        GetSizer()->Show(no_background_text, true);
    } else {
        // Start values for the rows when the image map lacks these entries: gain 0 and a scale of
        // 1, 1, 1.
        float gain = 0.0f;
        try_get_param(*image, sp::_gain_, gain);
        vec3f scale(1.0f, 1.0f, 1.0f);
        try_get_param(*image, sp::_scale_, scale);
        std::static_pointer_cast<FloatParam>(rows.at(sp::_gain_))->SetValue(gain);
        std::static_pointer_cast<ColorParam>(rows.at(sp::_scale_))->SetValue(colour3(scale[0], scale[1], scale[2]));
        GetSizer()->Show(grid, true);
        // ShowItems(false) above hid the grid's children too, so they are shown again as well as
        // the grid's own entry in the page sizer.
        grid->ShowItems(true);
    }
    Thaw();
    Layout();
}

std::unique_ptr<wxMenu> BkgEditorPage::make_background_menu()
{
    auto menu = std::make_unique<wxMenu>();
    // The same static ids that show_background_menu binds, so a menu made here can be checked
    // against the handlers.
    menu->Append(change_background_id(), _("Change Background"));
    menu->Append(remove_background_id(), _("Remove Background"));
    return menu;
}

void BkgEditorPage::show_background_menu()
{
    const std::unique_ptr<wxMenu> menu = make_background_menu();
    // The handlers are bound on the menu object. It is destroyed by its unique_ptr after PopupMenu
    // returns, taking the bindings with it.
    menu->Bind(wxEVT_MENU, &BkgEditorPage::OnChangeBackground, this, change_background_id());
    menu->Bind(wxEVT_MENU, &BkgEditorPage::OnRemoveBackground, this, remove_background_id());
    PopupMenu(menu.get());
}

void BkgEditorPage::OnChangeBackground(wxEvent&)
{
    const auto& graph = get_scene();
    if (!graph)
        return;
    scene_image_request_t request{"Select background image", {}, "Don't show this message again"};
    plexo::any_map background;
    if (const plexo::any_map* stored = find_param<plexo::any_map>(graph->get_params()->get(), sp::_background_))
        background = *stored;
    std::string stored_text;
    // When the background already names an image, the file dialog starts at that resource as found
    // by the graph; otherwise request.start stays empty.
    if (scenix::get_texture_path(background, sp::_image_, stored_text))
        request.start = graph->find_resource(std::filesystem::path(stored_text), {});
    // A null result means the user chose nothing, so no command is made.
    const auto stored = choose_scene_image(*this, request);
    if (!stored)
        return;

    const scenix::map_ptr current = graph->get_params();
    // The skeleton {_background_: {_image_: {}}} is merged with the current values, so the
    // background entry can be written even when the scene has none yet.
    plexo::any_map values = scenix::merge({{sp::_background_, plexo::any_map{{sp::_image_, plexo::any_map()}}}},
                                          current->get());
    auto* target = boost::any_cast<plexo::any_map>(&values[sp::_background_]);
    if (!target)
        return; // a background entry of another kind is not ours to replace
    plexo::any_map source_background;
    if (const plexo::any_map* present = find_param<plexo::any_map>(current->get(), sp::_background_))
        source_background = *present;
    // source_background is the background as it was before this change (empty when there was
    // none), given alongside the target that receives the chosen file.
    scenix::set_texture(*target, source_background, sp::_image_, sp::_image_texture_, true, stored->string());
    // A single scene-params command in a multi command, executed and recorded as one undo step.
    execute_and_record_command(
        create_multi_command(get_app(), {scene_params_command(graph, current, graph->make_params(std::move(values)))},
                             recorded_flags));
}

void BkgEditorPage::OnRemoveBackground(wxEvent&)
{
    const auto& graph = get_scene();
    if (!graph)
        return;
    const scenix::map_ptr current = graph->get_params();
    plexo::any_map values = current->get();
    // The whole background entry goes, not only its image.
    values.erase(sp::_background_);
    const scenix::map_ptr next = graph->make_params(std::move(values));
    // When make_params yields the current map, no command is run or recorded.
    if (next == current)
        return;
    execute_and_record_command(
        create_multi_command(get_app(), {scene_params_command(graph, current, next)}, recorded_flags));
}

} // namespace app
