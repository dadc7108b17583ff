/*
 * Edits the materials of the selected geometry instances. `scope` bundles the app, the scene and
 * the selection for the helpers: slider and colour edits run through `drag.step`, while bool,
 * string, reset and texture actions build a command and execute and record it. `update_page`
 * summarizes the selection and shows either the Front/Back notebook, when any material is
 * two-sided, or the single face panel, with rows filtered by learning mode. Menu display and the
 * absolute-path warning go through replaceable static hooks.
 */
#include "app/editor/mat_editor_page.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/material_textures.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/log/flog_stream.h"
#include "app/core/materials/material_summary.h"
#include "app/core/text/import_formats.h"
#include "app/core/text/utf8_text.h"
#include "app/editor/bool_param.h"
#include "app/editor/color_param.h"
#include "app/editor/editor_host.h"
#include "app/editor/float_param.h"
#include "app/editor/string_param.h"
#include "app/editor/vec2_param.h"
#include "app/library/texture_preview.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"

#include "scenix/params.h"

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/richmsgdlg.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <filesystem>

namespace app {

namespace sp = scenix::params;

namespace {

void popup_menu(wxWindow* page, wxMenu& menu)
{
    page->PopupMenu(&menu);
}

// Returns whether the user ticked "Don't show this message again".
bool ask_about_absolute_path(wxWindow* page, const wxString& message)
{
    wxRichMessageDialog dialog(page, message, _("Warning"), wxOK | wxICON_EXCLAMATION | wxCENTRE);
    dialog.ShowCheckBox(_("Don't show this message again"));
    dialog.ShowModal();
    return dialog.IsCheckBoxChecked();
}

// Function-local statics shared by every page; the setters below swap them and return the previous
// one so it can be put back.
MatEditorPage::menu_presenter_t& menu_presenter()
{
    static MatEditorPage::menu_presenter_t presenter = popup_menu;
    return presenter;
}

MatEditorPage::absolute_path_warning_t& absolute_path_warning()
{
    static MatEditorPage::absolute_path_warning_t warning = ask_about_absolute_path;
    return warning;
}

plexo::ustring face_key(const MaterialFace* face)
{
    // A null face gives the empty key, used for rows that belong to the page rather than to a
    // face.
    return face ? face->face : plexo::ustring();
}

wxStaticLine* separator(wxWindow* parent)
{
    return new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
}

// The look of a texture button: "..." on dark grey when the parameter has a texture.
void show_texture_look(Param& row, bool textured)
{
    const wxColour colour = textured ? wxColour(120, 120, 120, 255) : wxColour(200, 200, 200, 255);
    // Without a texture the button shows "+" on a light grey; rows of other types are left as they
    // are.
    const wxString label = textured ? "..." : "+";
    if (auto* f = dynamic_cast<FloatParam*>(&row)) {
        f->SetButtonColour(colour);
        f->SetButtonLabel(label);
    } else if (auto* v = dynamic_cast<Vec2Param*>(&row)) {
        v->SetButtonColour(colour);
        v->SetButtonLabel(label);
    } else if (auto* c = dynamic_cast<ColorParam*>(&row)) {
        c->SetButtonColour(colour);
        c->SetButtonLabel(label);
    }
}

void show_value(Param& row, const boost::any& value)
{
    // Nothing is shown unless the value's type matches the row's type.
    if (const auto* f = boost::any_cast<float>(&value)) {
        if (auto* r = dynamic_cast<FloatParam*>(&row))
            r->SetValue(*f);
    } else if (const auto* v = boost::any_cast<material_vec2>(&value)) {
        if (auto* r = dynamic_cast<Vec2Param*>(&row))
            r->SetValue(*v);
    } else if (const auto* c = boost::any_cast<material_vec3>(&value)) {
        if (auto* r = dynamic_cast<ColorParam*>(&row))
            r->SetValue(*c);
    }
}

bool flag_of(const std::map<plexo::ustring, bool>& flags, const plexo::ustring& key)
{
    const auto it = flags.find(key);
    // A key missing from the map counts as false.
    return it != flags.end() && it->second;
}

} // namespace

MatEditorPage::menu_presenter_t MatEditorPage::set_menu_presenter(menu_presenter_t presenter)
{
    menu_presenter_t previous = menu_presenter();
    // A null presenter restores the default popup.
    menu_presenter() = presenter ? std::move(presenter) : menu_presenter_t(popup_menu);
    return previous;
}

MatEditorPage::absolute_path_warning_t MatEditorPage::set_absolute_path_warning(absolute_path_warning_t warning)
{
    absolute_path_warning_t previous = absolute_path_warning();
    absolute_path_warning() = warning ? std::move(warning) : absolute_path_warning_t(ask_about_absolute_path);
    return previous;
}

MatEditorPage::MatEditorPage(wxWindow* parent, app_manager_t* app) : EditorPage(parent, app)
{
    preview = new TexturePreview(this, app);

    auto* page_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(page_sizer);
    // A vertical scroll rate of 1 scrolls the panel pixel by pixel.
    panel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL, "panel");
    panel->SetScrollRate(0, 1);
    sizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(sizer);

    top_sizer = new wxBoxSizer(wxHORIZONTAL);
    status_text = new wxStaticText(panel, wxID_ANY, _("Nothing selected"));
    top_sizer->Add(status_text, 1, wxALIGN_CENTER_VERTICAL, 0);
    save_button = new wxBitmapButton(panel, wxID_ANY, load_icon("SaveMaterial", icon_colour));
    save_button->SetToolTip(_("Save selected material(s) to the User Library"));
    top_sizer->Add(save_button, 0, 0, 0);
    save_button->Bind(wxEVT_BUTTON, &MatEditorPage::OnSaveMaterial, this);
    reset_button = new wxBitmapButton(panel, wxID_ANY, load_icon("CleanMaterial", icon_colour));
    reset_button->SetToolTip(_("Reset selected material(s) to imported state"));
    top_sizer->Add(reset_button, 0, 0, 0);
    reset_button->Bind(wxEVT_BUTTON, &MatEditorPage::OnResetMaterial, this);
    // The `Insert` indices build the order 0 top bar, 1 Two Sided, 2 line, 3 Name, 4 line, 5
    // notebook, 6 single face panel, 7 line; the grid is appended at 8, so the line after it goes
    // to 9, followed by the button and a stretch spacer.
    sizer->Insert(0, top_sizer, 0, wxEXPAND | wxALL, 5);

    add_bool_param(nullptr, rows, panel, sizer, 1, sp::_two_sided_, _("Two Sided"));
    lines.push_back(separator(panel));
    sizer->Insert(2, lines.back(), 0, wxEXPAND | wxALL, border);
    add_string_param(nullptr, rows, panel, sizer, 3, sp::_name_, _("Name"));
    lines.push_back(separator(panel));
    sizer->Insert(4, lines.back(), 0, wxEXPAND | wxALL, border);

    notebook = new wxAuiNotebook(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
    const wxBitmap proportional = load_icon("Proportional", icon_colour);
    const wxBitmap proportional_pressed = load_icon("Proportional", alt_icon_colour);
    faces[0] = std::make_shared<MaterialFace>(notebook, this, sp::_front_, border, proportional, proportional_pressed);
    notebook->AddPage(faces[0]->panel, _("Front"), true);
    faces[1] = std::make_shared<MaterialFace>(notebook, this, sp::_back_, border, proportional, proportional_pressed);
    notebook->AddPage(faces[1]->panel, _("Back"), false);
    sizer->Insert(5, notebook, 0, wxEXPAND | wxFIXED_MINSIZE, 0);
    // The single-sided panel uses the same `_front_` key as the notebook's Front face, so an edit
    // in either reaches the same parameters.
    faces[2] = std::make_shared<MaterialFace>(panel, this, sp::_front_, border, proportional, proportional_pressed);
    sizer->Insert(6, faces[2]->panel, 0, wxEXPAND, 0);
    lines.push_back(separator(panel));
    sizer->Insert(7, lines.back(), 0, wxEXPAND | wxALL, border);

    auto* grid = new wxGridBagSizer(0, 0);
    grid->SetEmptyCellSize(wxSize(0, 0));
    grid->SetFlexibleDirection(wxBOTH);
    // A 10-pixel spacer across all three columns above the first row.
    grid->Add(0, 10, wxGBPosition(0, 0), wxGBSpan(1, 3));
    add_float_param(nullptr, rows, panel, grid, 1, sp::_medium_, "Index of Refraction", false, 1, 3, 1, 3);
    add_float_param(nullptr, rows, panel, grid, 2, sp::_displacement_, "Displacement", true, 0, 10, 0, 100);
    add_float_param(nullptr, rows, panel, grid, 3, sp::_tessellation_, "Tessellation", false, 1, 64, 1, 4096);
    grid->AddGrowableCol(1, 1);
    sizer->Add(grid, 0, wxEXPAND, 0);
    lines.push_back(separator(panel));
    sizer->Insert(9, lines.back(), 0, wxEXPAND | wxALL, border);

    advanced_button = new wxButton(panel, wxID_ANY, _("Show Advanced"));
    sizer->Add(advanced_button, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    advanced_button->Bind(wxEVT_BUTTON, &MatEditorPage::OnShowAdvanced, this);
    sizer->AddStretchSpacer(1);
    page_sizer->Add(panel, 1, wxEXPAND, 0);

    // Rows named here show in the advanced view; `basic_params` is the shorter list used in
    // learning mode.
    advanced_params = {sp::_name_, sp::_scale_, sp::_rotation_, sp::_translation_, sp::_basecolor_, sp::_normal_,
                       sp::_metallic_, sp::_specular_, sp::_specular_tint_, sp::_roughness_, sp::_anisotropy_,
                       sp::_anisotropy_rotation_, sp::_clearcoat_, sp::_clearcoat_roughness_, sp::_opacity_,
                       sp::_mask_, sp::_mask_threshold_, sp::_transmission_roughness_, sp::_emission_color_,
                       sp::_emission_power_, sp::_medium_};
    basic_params = {sp::_name_, sp::_scale_, sp::_rotation_, sp::_basecolor_, sp::_normal_,
                    sp::_metallic_, sp::_specular_, sp::_roughness_, sp::_clearcoat_, sp::_opacity_,
                    sp::_emission_color_, sp::_emission_power_, sp::_medium_};
    update_page();
}

MatEditorPage::~MatEditorPage() = default;

material_scope_t MatEditorPage::scope() const
{
    // Without an app the scope has no instances, so the page shows nothing selected.
    material_scope_t s{app, get_scene(), {}};
    if (app)
        s.instances = app->selected_geometry_instances;
    return s;
}

bool MatEditorPage::learning_mode() const
{
    // Settings that lack the switch (or hold something else) show the default, basic rows.
    bool learning = true;
    if (app) {
        const auto it = app->settings.find(settings_key::learning_mode);
        if (it != app->settings.end())
            if (const bool* value = boost::any_cast<bool>(&it->second))
                learning = *value;
    }
    return learning;
}

// ---- Edits ----

bool MatEditorPage::apply_param_edit(MaterialFace* face, const plexo::ustring& name, const material_value_t& value,
                                     bool final)
{
    // Without a scene the edit is accepted and nothing is done.
    if (!get_scene())
        return true;
    return drag.step(scope(), face_key(face), name, value, final, *this);
}

bool MatEditorPage::FloatParamChanged(MaterialFace* face, const plexo::ustring& name, float value, bool final)
{
    return apply_param_edit(face, name, value, final);
}

bool MatEditorPage::Vec2ParamChanged(MaterialFace* face, const plexo::ustring& name, const vec2f& value, bool final)
{
    return apply_param_edit(face, name, value, final);
}

bool MatEditorPage::ColorParamChanged(MaterialFace* face, const plexo::ustring& name, const colour3& value,
                                      bool final)
{
    return apply_param_edit(face, name, value, final);
}

bool MatEditorPage::BoolParamChanged(MaterialFace*, const plexo::ustring& name, bool value)
{
    // A null command means there is nothing to change, so nothing is recorded.
    if (get_scene())
        if (const auto command = bool_edit_command(scope(), name, value))
            execute_and_record_command(command);
    return true;
}

bool MatEditorPage::StringParamChanged(MaterialFace*, const plexo::ustring& name, const std::string& value)
{
    if (get_scene())
        if (const auto command = string_edit_command(scope(), name, value))
            execute_and_record_command(command);
    return true;
}

void MatEditorPage::OnSaveMaterial(wxCommandEvent&)
{
    // The main window saves later, on its own: its dialogs must not run inside this click.
    if (auto* main = dynamic_cast<wxWindow*>(find_editor_host(this)))
        main->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, command_id::save_materials));
}

void MatEditorPage::OnResetMaterial(wxCommandEvent&)
{
    if (get_scene())
        if (const auto command = reset_materials_command(scope()))
            execute_and_record_command(command);
}

void MatEditorPage::OnShowAdvanced(wxCommandEvent&)
{
    if (editor_host_t* host = find_editor_host(this))
        host->toggle_learning_mode();
}

// ---- Refresh ----

void MatEditorPage::show_rows(const param_rows_t& face_rows, const std::set<plexo::ustring>& visible)
{
    for (const auto& [name, row] : face_rows)
        row->Show(visible.count(name) > 0);
}

void MatEditorPage::update_page()
{
    // Everything is read before anything is shown, so the page never stays frozen.
    const material_summary_t summary = summarize_materials(scope().instances);
    const std::size_t n = summary.instances;

    wxWindowUpdateLocker frozen(this);
    // Hiding everything first means only what the branches below show stays visible.
    sizer->ShowItems(false);
    sizer->Show(top_sizer, true);
    top_sizer->ShowItems(true);

    // With nothing selected only the status text remains.
    if (n == 0) {
        status_text->SetLabel(_("Nothing selected"));
        save_button->Hide();
        reset_button->Hide();
    } else {
        save_button->Show();
        reset_button->Show();
        advanced_button->Show();
        sizer->Show(advanced_button, true);
        for (wxStaticLine* line : lines)
            sizer->Show(line, true);
        // For three instances the label reads "3 materials selected".
        status_text->SetLabel(n == 1 ? _("1 material selected")
                                     : wxString::Format("%zu ", n) + _("materials selected"));

        const bool learning = learning_mode();
        advanced_button->SetLabel(learning ? _("Show Advanced") : _("Hide Advanced"));
        advanced_button->SetToolTip(learning ? _("Show advanced parameters") : _("Hide advanced parameters"));
        const std::set<plexo::ustring>& visible = learning ? basic_params : advanced_params;
        // The measured notebook height is kept per mode; -1 means not yet measured.
        int& remembered = learning ? basic_height : advanced_height;

        rows.at(sp::_two_sided_)->Show(true);
        static_cast<BoolParam&>(*rows.at(sp::_two_sided_)).SetValue(summary.two_sided_state());

        // Page values go first, so a node value under the same key shows over it.
        for (const plexo::any_map* values : {&summary.page_values, &summary.node_values})
            for (const auto& [key, value] : *values)
                if (const auto it = rows.find(key); it != rows.end()) {
                    show_value(*it->second, value);
                    show_texture_look(*it->second, flag_of(summary.page_textured, key));
                }
        // Each front key must also be in `back_values` and in every face's rows, or `at` throws.
        for (const auto& [key, value] : summary.front_values) {
            for (const MaterialFace* face : {faces[0].get(), faces[2].get()}) {
                show_value(*face->rows.at(key), value);
                show_texture_look(*face->rows.at(key), flag_of(summary.front_textured, key));
            }
            show_value(*faces[1]->rows.at(key), summary.back_values.at(key));
            show_texture_look(*faces[1]->rows.at(key), flag_of(summary.back_textured, key));
        }

        // A single two-sided material is enough for the Front/Back notebook.
        if (summary.two_sided > 0) {
            sizer->Show(notebook, true);
            for (const MaterialFace* face : {faces[0].get(), faces[1].get()}) {
                for (wxStaticLine* line : face->lines)
                    line->Show();
                show_rows(face->rows, visible);
            }
            // The Front face is measured once per mode and reused after that.
            if (remembered == -1) {
                faces[0]->panel->Layout();
                faces[0]->panel->Fit();
                remembered = faces[0]->panel->GetSize().y;
            }
            // The notebook's minimum height is the remembered face height plus 40 pixels.
            notebook->SetMinSize(wxSize(-1, remembered + 40));
            // `ChangeSelection` switches to Front without sending page-change events.
            notebook->ChangeSelection(0);
        } else {
            sizer->Show(faces[2]->panel, true);
            show_rows(faces[2]->rows, visible);
            for (wxStaticLine* line : faces[2]->lines)
                line->Show();
        }

        static_cast<StringParam&>(*rows.at(sp::_name_)).SetValue(summary.shared_name());
        for (const plexo::ustring& key : {sp::_name_, sp::_medium_, sp::_displacement_, sp::_tessellation_})
            rows.at(key)->Show(visible.count(key) > 0);
        // The last sizer item is the stretch spacer, which `ShowItems(false)` also hid.
        if (sizer->GetItemCount() > 0)
            sizer->GetItem(sizer->GetItemCount() - 1)->Show(true);
    }
    panel->FitInside();
    panel->Layout();
    Layout();
}

// ---- Textures ----

void MatEditorPage::FloatParamButton(MaterialFace* face, const plexo::ustring& name)
{
    show_texture_menu(face, name);
}

void MatEditorPage::ColorParamButton(MaterialFace* face, const plexo::ustring& name)
{
    show_texture_menu(face, name);
}

void MatEditorPage::FloatParamHover(MaterialFace* face, const plexo::ustring& name, bool inside)
{
    show_texture_preview(face, name, inside);
}

void MatEditorPage::ColorParamHover(MaterialFace* face, const plexo::ustring& name, bool inside)
{
    show_texture_preview(face, name, inside);
}

std::unique_ptr<wxMenu> MatEditorPage::build_texture_menu(MaterialFace* face, const plexo::ustring& name)
{
    const texture_menu_state_t state =
        texture_menu_state(collect_material_groups(scope().instances, grouping_t::material), face_key(face), name);
    auto menu = std::make_unique<wxMenu>();
    // Local ids above `wxID_HIGHEST`, bound on the menus themselves, so they cannot reach other
    // handlers.
    enum { normal_map_id = wxID_HIGHEST + 1, height_map_id, set_id, remove_id };
    if (state.type_menu) {
        auto* type = new wxMenu();
        type->AppendCheckItem(normal_map_id, _("Normal Map"))->Check(state.normal_map_checked);
        type->AppendCheckItem(height_map_id, _("Height Map"))->Check(state.height_map_checked);
        // Each lambda keeps the face and name for the chosen action; the submenu belongs to `menu`
        // once appended.
        type->Bind(wxEVT_MENU, [this, face, name](wxCommandEvent&) { OnTextureType(face, name, sp::_normal_mapping_); },
                   normal_map_id);
        type->Bind(wxEVT_MENU, [this, face, name](wxCommandEvent&) { OnTextureType(face, name, sp::_bump_mapping_); },
                   height_map_id);
        menu->AppendSubMenu(type, _("Type"));
    }
    if (state.textured) {
        menu->Append(set_id, _("Change Texture"));
        menu->Append(remove_id, _("Remove Texture"));
        menu->Bind(wxEVT_MENU, [this, face, name](wxCommandEvent&) { OnRemoveTexture(face, name); }, remove_id);
    } else {
        menu->Append(set_id, _("Set Texture"));
    }
    menu->Bind(wxEVT_MENU, [this, face, name](wxCommandEvent&) { OnSetTexture(face, name); }, set_id);
    return menu;
}

void MatEditorPage::show_texture_menu(MaterialFace* face, const plexo::ustring& name)
{
    const std::unique_ptr<wxMenu> menu = build_texture_menu(face, name);
    // The menu is destroyed when the presenter returns.
    menu_presenter()(this, *menu);
}

void MatEditorPage::OnSetTexture(MaterialFace* face, const plexo::ustring& name)
{
    const editor_host_t* host = find_editor_host(this);
    const plexo::iptr<scenix::i_scenix_t> graph = get_scene();
    // Texture paths are stored relative to the project, so without a project file no texture is
    // set.
    if (!host || host->project_file().empty()) {
        message_box(_("Please save the project first. Texture paths are stored relative to the project's location."),
                    _("Warning"), wxOK | wxICON_EXCLAMATION | wxCENTRE);
        return;
    }
    if (!graph)
        return;
    const material_scope_t s = scope();
    const std::filesystem::path start =
        default_texture_file(graph, collect_material_groups(s.instances, grouping_t::material), face_key(face), name);
    const auto chosen = choose_file({this, _("Select texture image"), wxString::FromUTF8(to_utf8(start.parent_path())),
                                     wxString::FromUTF8(to_utf8(start.filename())),
                                     case_blind_filter(texture_file_filter), wxFD_OPEN});
    if (!chosen)
        return;
    // The stored path is absolute only when `make_resource_path` could not make it relative to the
    // graph's resources.
    const std::filesystem::path stored = graph->make_resource_path(utf8_path(chosen->utf8_string()));
    if (stored.is_absolute()) {
        // The warning shows while the setting allows it; ticking the box stores false, so it is
        // not shown again.
        if (warn_about_absolute_texture_path(app->settings)) {
            const bool ticked = absolute_path_warning()(
                this, _("The texture file is outside your project folder. If you move your the project to another "
                        "location, your texture will not be found.\nPlease consider having your textures inside your "
                        "project folder."));
            app->merge_settings({{settings_key::absolute_texture_path, !ticked}});
        }
        std::set<std::string> folders;
        for (const auto& folder : app->resource_paths())
            folders.insert(folder.string());
        // The absolute path is logged with the resource root and the resource folders for
        // comparison.
        flog << absolute_texture_log(to_utf8(stored), to_utf8(graph->get_resource_root()), folders);
    }
    if (const auto command = set_texture_command(s, face_key(face), name, to_utf8(stored)))
        execute_and_record_command(command);
}

void MatEditorPage::OnRemoveTexture(MaterialFace* face, const plexo::ustring& name)
{
    if (get_scene())
        if (const auto command = remove_texture_command(scope(), face_key(face), name))
            execute_and_record_command(command);
}

void MatEditorPage::OnTextureType(MaterialFace* face, const plexo::ustring& name, const plexo::ustring& type)
{
    if (get_scene())
        if (const auto command = texture_type_command(scope(), face_key(face), name, type))
            execute_and_record_command(command);
}

void MatEditorPage::show_texture_preview(MaterialFace* face, const plexo::ustring& name, bool entering)
{
    // Leaving the button always hides the preview.
    if (!entering) {
        preview->Hide();
        return;
    }
    plexo::any_map image;
    plexo::iptr<plexo::i_unknown_t> node;
    const auto groups = collect_material_groups(scope().instances, grouping_t::material);
    // No preview is shown when no texture source is found or the preview cannot load it.
    if (!texture_preview_source(groups, face_key(face), name, image, node) || !preview->set_texture(image, node))
        return;
    const int display = wxDisplay::GetFromWindow(this);
    // When the window is on no display, display 0's client area is used.
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const wxPoint pointer = wxGetMousePosition();
    const wxSize size = preview->GetSize();
    // The position comes from the display area, the pointer and the preview's size.
    const auto [x, y] = texture_preview_position({area.width, area.height}, {pointer.x, pointer.y}, {size.x, size.y});
    preview->Move(x, y);
    preview->Show();
}

} // namespace app
