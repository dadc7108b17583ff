/*
 * Edits the scene's image-based environment light: the light of type `_hdri_` and the transform
 * that holds it, both located through `environment_light` on every call rather than kept. Row
 * edits from the four rows reach `set_environment_param`, which builds a new parameter map for
 * either the light or the transform and hands it to the page's gesture as a node-params command.
 * `update_page` reads the same nodes back into the rows, or shows only the no-environment text
 * when the light lacks an image map. The Color row's button opens a menu whose two handlers pick a
 * new image or put an image-less pair in place of the old one.
 */
#include "app/editor/env_editor_page.h"

#include "app/core/commands/multi_command.h"
#include "app/core/document/param_access.h"
#include "app/core/document/params_in_force.h"
#include "app/editor/color_param.h"
#include "app/editor/float_param.h"
#include "app/editor/scene_image_choice.h"

#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

namespace app {

namespace sp = scenix::params;
using scenix::math::vec3f;

namespace {

// Flags handed to `run_gesture_step` for a gesture's in-progress steps; `recorded_flags` goes with
// the final step and with every command this page records directly.
constexpr int live_flags = 0x21;
constexpr int recorded_flags = 0x1223;

// The light's image entry as a map; null when it is missing or holds something else (a
// bare file name from an old project), which the page treats as no environment.
const plexo::any_map* image_map(const plexo::any_map& light)
{
    return find_param<plexo::any_map>(light, sp::_image_);
}

// Returns the transform and light found by the `_hdri_` light type, or an empty pair without a
// graph; callers test each half on its own because either may be null.
scenix::path_node_pair_t environment_light(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    if (!graph)
        return {};
    return scenix::find_light_by_type(graph, sp::_hdri_);
}

} // namespace

int EnvEditorPage::change_environment_id()
{
    // A function-local static, so the id is taken from wxWidgets once, on first use, and
    // `make_environment_menu` and the `Bind` calls in `show_environment_menu` always agree on it.
    static const int id = wxNewId();
    return id;
}

int EnvEditorPage::remove_environment_id()
{
    static const int id = wxNewId();
    return id;
}

EnvEditorPage::EnvEditorPage(wxWindow* parent, app_manager_t* app) : EditorPage(parent, app)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    no_environment_text = new wxStaticText(this, wxID_ANY, _("No environment present"), wxDefaultPosition,
                                           wxDefaultSize, 0, "staticText");
    sizer->Add(no_environment_text, 0, wxALL | wxEXPAND, 5);

    grid = new wxGridBagSizer(0, 0);
    grid->SetCols(3);
    grid->AddGrowableCol(1, 1);
    add_color_param(nullptr, rows, this, grid, 0, sp::_scale_, _("Color"), true);
    add_float_param(nullptr, rows, this, grid, 1, sp::_gain_, _("Gain"), false, 0.01f, 10.0f, 0.01f, 100.0f);
    auto* line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    separators.push_back(line);
    grid->Add(line, wxGBPosition(2, 0), wxGBSpan(1, 3), wxALL | wxEXPAND, border);
    add_float_param(nullptr, rows, this, grid, 3, sp::_rotation_, _("Rotation"), false, 0.0f, 360.0f, 0.0f, 360.0f);
    add_float_param(nullptr, rows, this, grid, 4, sp::_inclination_, _("Inclination"), false, -90.0f, 90.0f, -90.0f,
                    90.0f);
    sizer->Add(grid, 0, wxEXPAND, 0);
    sizer->AddStretchSpacer(1);

    Fit();
    Layout();
    update_page();
}

bool EnvEditorPage::FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final)
{
    return set_environment_param(face, name, value, final);
}

bool EnvEditorPage::ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value, bool final)
{
    // The colour goes in as a `vec3f` because that is the type `update_page` reads back from the
    // image's `_scale_`.
    return set_environment_param(face, name, vec3f(value[0], value[1], value[2]), final);
}

void EnvEditorPage::ColorParamButton(MaterialFace*, const plexo::ustring& name)
{
    // Only the Color row has a button, so only `_scale_` opens the environment menu.
    if (name == sp::_scale_)
        show_environment_menu();
}

bool EnvEditorPage::BoolParamChanged(MaterialFace*, const plexo::ustring&, bool)
{
    // The page has no boolean rows; the change is simply accepted.
    return true;
}

// A missing transform or light refuses the edit with false. Rotation is written to the transform's
// parameters, gain and scale into the `_image_` map inside the light's local parameters, and any
// other name straight into those local parameters. The resulting map becomes `next`, and the
// gesture turns `current` to `next` into a node-params command.
bool EnvEditorPage::set_environment_param(MaterialFace*, const plexo::ustring& name, const boost::any& value, bool final)
{
    const auto& graph = get_scene();
    const auto [transform, light] = environment_light(graph);
    if (!transform || !light)
        return false;

    scenix::path_node_ptr node = light;
    auto action = scenix::node_params_command_node;
    scenix::map_ptr current;
    plexo::any_map values;
    if (name == sp::_rotation_) {
        // A rotation about the up axis alone replaces whatever rotation the transform had.
        node = transform;
        action = scenix::node_params_command_transform;
        current = transform->get_transform_params();
        values = scenix::merge(current ? current->get() : plexo::any_map(),
                               {{sp::_xform_type_, sp::_srt_}, {sp::_rotation_, vec3f(0, 0, 0)}});
        // The slider value goes into the z component alone; a row value of 90 becomes rotation (0,
        // 0, 90), which `update_page` reads back as `rotation[2]`.
        values[sp::_rotation_] = vec3f(0.0f, 0.0f, boost::any_cast<float>(value));
    } else {
        current = light->get_local_params();
        if (name == sp::_gain_ || name == sp::_scale_) {
            // Only an image map can take its gain or scale.
            if (!image_map(light->get_params()->get()))
                return false;
            // Merging with an empty `_image_` map makes sure `values` holds an `_image_` key even
            // when the local parameters have none; the next line still checks that it is a map.
            values = scenix::merge({{sp::_image_, plexo::any_map()}}, current->get());
            auto* image = boost::any_cast<plexo::any_map>(&values[sp::_image_]);
            if (!image)
                return false;
            (*image)[name] = value;
        } else {
            // Inclination and any other name are stored directly on the light.
            values = current->get();
            values[name] = value;
        }
    }
    scenix::map_ptr next = graph->make_params(std::move(values));
    // Only light edits go through `local_or_unchanged`; transform edits use `next` as built.
    if (node == light)
        next = local_or_unchanged(graph, light, next);

    // The maker turns a from/to pair of maps into a command for the node and action chosen above,
    // so the gesture can issue live and recorded steps from the same source.
    const command_maker_t make = [&](const scenix::map_ptr& from, const scenix::map_ptr& to) {
        return scenix::create_node_params_command(graph, action, node, from, to);
    };
    run_gesture_step(gesture, current, next, final, make, live_flags, recorded_flags);
    return true;
}

bool EnvEditorPage::shows_environment() const
{
    // True exactly when the last `update_page` showed the grid, which it does only for a light
    // with an image map.
    return GetSizer()->IsShown(grid);
}

void EnvEditorPage::update_page()
{
    Freeze();
    // Everything is hidden first, so exactly one of the text and the grid ends up shown.
    GetSizer()->ShowItems(false);
    const auto [transform, light] = environment_light(get_scene());
    const plexo::any_map* image = light ? image_map(light->get_params()->get()) : nullptr;
    if (!image) {
        GetSizer()->Show(no_environment_text, true);
    } else {
        const plexo::any_map& params = light->get_params()->get();
        // Defaults stand in for missing values: gain 0, white scale, zero rotation and inclination
        // 0.
        float gain = 0.0f;
        try_get_param(*image, sp::_gain_, gain);
        vec3f scale(1.0f, 1.0f, 1.0f);
        try_get_param(*image, sp::_scale_, scale);
        vec3f rotation(0.0f, 0.0f, 0.0f);
        if (transform)
            try_get_param(transform->get_transform_params(), sp::_rotation_, rotation);
        float inclination = 0.0f;
        try_get_param(params, sp::_inclination_, inclination);

        // `rows.at` and the casts rely on the constructor having made these four rows with these
        // row types.
        std::static_pointer_cast<FloatParam>(rows.at(sp::_gain_))->SetValue(gain);
        std::static_pointer_cast<FloatParam>(rows.at(sp::_rotation_))->SetValue(rotation[2]);
        std::static_pointer_cast<FloatParam>(rows.at(sp::_inclination_))->SetValue(inclination);
        std::static_pointer_cast<ColorParam>(rows.at(sp::_scale_))->SetValue(colour3(scale[0], scale[1], scale[2]));
        GetSizer()->Show(grid, true);
        grid->ShowItems(true);
    }
    Thaw();
    Layout();
}

std::unique_ptr<wxMenu> EnvEditorPage::make_environment_menu()
{
    auto menu = std::make_unique<wxMenu>();
    const auto light = environment_light(get_scene()).second;
    // The menu tests `has_texture` on `_image_`, so it may offer "Set Environment" for a light the
    // page already shows.
    if (light && scenix::has_texture(light->get_params()->get(), sp::_image_)) {
        menu->Append(change_environment_id(), _("Change Environment"));
        menu->Append(remove_environment_id(), _("Remove Environment"));
    } else {
        menu->Append(change_environment_id(), _("Set Environment"));
    }
    return menu;
}

void EnvEditorPage::show_environment_menu()
{
    const std::unique_ptr<wxMenu> menu = make_environment_menu();
    // The handlers are bound on the menu itself; `PopupMenu` returns only once the menu is
    // dismissed, so the menu outlives any selection.
    menu->Bind(wxEVT_MENU, &EnvEditorPage::OnChangeEnvironment, this, change_environment_id());
    menu->Bind(wxEVT_MENU, &EnvEditorPage::OnRemoveEnvironment, this, remove_environment_id());
    PopupMenu(menu.get());
}

void EnvEditorPage::OnChangeEnvironment(wxEvent&)
{
    const auto& graph = get_scene();
    scene_image_request_t request{_("Select environment image"), {}, _("Don't show this message again")};
    const auto light = environment_light(graph).second;
    std::string stored_text;
    // The stored texture path is resolved against the graph's resources relative to the light's
    // node, so the chooser opens at the current image.
    if (graph && light && scenix::get_texture_path(light->get_params()->get(), sp::_image_, stored_text))
        request.start = graph->find_resource(std::filesystem::path(stored_text),
                                             light->get_node());
    // An empty result means the user cancelled, and nothing changes.
    const auto stored = choose_scene_image(*this, request);
    if (!stored)
        return;
    // The light may have gone while the dialogs were open.
    const auto now = environment_light(get_scene()).second;
    if (!now)
        return;
    const scenix::map_ptr current = now->get_local_params();
    // Starting from an empty `_image_` map makes sure `values` holds an `_image_` key for
    // `set_texture` to fill, using the light's full parameters as reference.
    plexo::any_map values = scenix::merge({{sp::_image_, plexo::any_map()}}, current->get());
    scenix::set_texture(values, now->get_params()->get(), sp::_image_, sp::_env_texture_, true, stored->string());
    const scenix::map_ptr next = graph->make_params(std::move(values));
    // The single command is wrapped and recorded with `recorded_flags`, giving one undo step.
    execute_and_record_command(create_multi_command(
        get_app(), {scenix::create_node_params_command(graph, scenix::node_params_command_node, now, current, next)},
        recorded_flags));
}

void EnvEditorPage::OnRemoveEnvironment(wxEvent&)
{
    const auto& graph = get_scene();
    if (!graph)
        return;
    // A transform is removed together with its light; the replacement pair is always added, so
    // "Remove" leaves an `_hdri_` light without an image, which `update_page` shows as no
    // environment.
    const auto [transform, light] = environment_light(graph);
    std::vector<plexo::iptr<command::i_command_t>> commands;
    if (transform) {
        scenix::path_node_set_t old{transform};
        if (light)
            old.insert(light);
        commands.push_back(scenix::create_node_command(graph, scenix::node_command_remove, old));
    }
    // Named while the old pair is still in the graph: the fresh pair's paths are its own,
    // so undoing the removal never meets a path the new pair holds.
    const auto fresh_transform = scenix::create_transform_path_node(
        graph, graph->get_root_path(), {{sp::_name_, std::string("Environment Transform")}}, {}, 0, 0, 1);
    const auto fresh_light = scenix::create_light_path_node(
        graph, fresh_transform->get_path(), {{sp::_name_, std::string("Environment")}, {sp::_type_, sp::_hdri_}});
    commands.push_back(scenix::create_node_command(graph, scenix::node_command_add, {fresh_transform, fresh_light}));
    // Removal and addition run as one multi command, so a single undo brings back the old pair.
    execute_and_record_command(create_multi_command(get_app(), commands, recorded_flags));
}

} // namespace app
