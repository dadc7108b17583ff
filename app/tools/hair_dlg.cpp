/*
 * The hair patch dialog keeps a parameter map that starts as the procedural hair defaults merged
 * with the caller's values, and shows it in a grid of number fields, choice lists and texture
 * buttons. Each committed edit is written into that map, the controls are redrawn from it, and
 * when a value was really stored the preview patch is rebuilt through a command run by the editor
 * host. The selection is taken once in the constructor and handed to the closing command, which
 * EndModal records on OK or executes on cancel, only on its first call. Texture buttons open a
 * menu shown through a static, replaceable presenter.
 */
#include "app/tools/hair_dlg.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/material_textures.h"
#include "app/core/document/app_keys.h"
#include "app/core/edit/choice_data.h"
#include "app/core/jobs/message_box.h"
#include "app/core/log/flog_stream.h"
#include "app/core/scatter/hair_fields.h"
#include "app/core/scatter/hair_patch.h"
#include "app/core/text/import_formats.h"
#include "app/core/text/utf8_text.h"
#include "app/editor/editor_host.h"
#include "app/ui/file_chooser.h"
#include "app/ui/fit_dialog.h"
#include "app/ui/opt_out_box.h"

#include "scenix/params.h"
#include "scenix/values.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <set>
#include <stdexcept>

namespace app {

namespace sp = scenix::params;

namespace {

void popup_menu(wxWindow* dialog, wxMenu& menu)
{
    dialog->PopupMenu(&menu);
}

// A function-local static, so it exists on first use whatever the order of static initialisation;
// it is shared by every HairDlg, so a presenter put in by set_menu_presenter holds for all of them
// until it is replaced.
HairDlg::menu_presenter_t& menu_presenter()
{
    static HairDlg::menu_presenter_t presenter = popup_menu;
    return presenter;
}

// wxCB_SORT orders the items by label, so an item's index says nothing about its value; each item
// carries a ChoiceData with the stored value, which select_value and OnChoice read back. The
// control owns that client data.
wxChoice* make_choice(wxWindow* parent, const std::vector<hair_choice_entry_t>& entries)
{
    auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT);
    for (const hair_choice_entry_t& entry : entries)
        choice->Append(entry.label, new ChoiceData(entry.value));
    return choice;
}

// Selects the entry carrying `value`; an unknown value leaves the selection as it was.
void select_value(wxChoice* choice, const plexo::ustring& value)
{
    for (unsigned i = 0; i < choice->GetCount(); ++i) {
        const auto* data = dynamic_cast<const ChoiceData*>(choice->GetClientObject(i));
        if (data && data->value == value) {
            choice->SetSelection(int(i));
            return;
        }
    }
}

// The pointer form of any_cast yields null for a value of another type instead of throwing, so a
// missing key and a non-string value both give the fallback.
plexo::ustring text_param(const plexo::any_map& params, const plexo::ustring& key, const plexo::ustring& fallback)
{
    const auto it = params.find(key);
    if (it != params.end())
        if (const auto* value = boost::any_cast<plexo::ustring>(&it->second))
            return *value;
    return fallback;
}

} // namespace

// Returns the presenter it replaced so a caller can put it back afterwards; an empty function
// brings back the default popup rather than leaving a presenter that would throw when called.
HairDlg::menu_presenter_t HairDlg::set_menu_presenter(menu_presenter_t presenter)
{
    menu_presenter_t previous = menu_presenter();
    menu_presenter() = presenter ? std::move(presenter) : menu_presenter_t(popup_menu);
    return previous;
}

HairDlg::HairDlg(wxWindow* parent, app_manager_t* app, const plexo::any_map& initial, const wxString& title, const wxPoint& position,
                 const wxSize& size, long style)
    : wxDialog(parent, wxID_ANY, title, position, size, style), app(app), host(find_editor_host(parent))
{
    // Without the main window nothing can run the patch's commands, so construction fails before
    // any control is built.
    if (!host)
        throw std::invalid_argument("the hair dialog needs the main window as its parent");
    params = scenix::merge(scenix::make_default_procedural_hair(), initial);
    build_controls();
    // The controls must exist before UpdateControls fills them, and the selection is read before
    // the first preview command runs, so it is the one the dialog opened with.
    UpdateControls();
    saved_selection = app->selection;
    UpdatePreview();
}

HairDlg::~HairDlg() = default;

// Fills a three-column grid row by row: label, field, then a texture button or a blank panel of
// the same size, so each row keeps the third column. The order of the adds fixes the rows; one
// item added out of step shifts every later one into the wrong column.
void HairDlg::build_controls()
{
    const ui_style_t& style = host->editor_style();
    const int gap = style.quarter_em;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    sizer->Add(box, 1, wxEXPAND, 0);
    wxWindow* inside = box->GetStaticBox();

    // Three columns with no gaps; spacing comes from the border flags of each item, and only the
    // field column grows.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    grid->AddGrowableCol(1, 1);
    grid->SetFlexibleDirection(wxHORIZONTAL);
    // Square texture buttons as tall as one and a half digits of the main window's font.
    const int side = int(1.5 * GetParent()->GetTextExtent("0").y);

    const auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(inside, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);
    };
    const auto text_field = [&]() {
        auto* field = new wxTextCtrl(inside, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT);
        grid->Add(field, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, gap);
        return field;
    };
    const auto choice_field = [&](const std::vector<hair_choice_entry_t>& entries) {
        wxChoice* choice = make_choice(inside, entries);
        grid->Add(choice, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL, 0);
        return choice;
    };
    const auto texture_button = [&](const char* tooltip) {
        auto* button = new wxButton(inside, wxID_ANY, "...", wxDefaultPosition, wxSize(side, side), wxBU_EXACTFIT);
        button->SetToolTip(wxGetTranslation(tooltip));
        grid->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxLEFT, gap);
        return button;
    };
    const auto filler = [&]() {
        grid->Add(new wxPanel(inside, wxID_ANY, wxDefaultPosition, wxSize(side, side)), 0,
                  wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxLEFT, gap);
    };

    // slots[0], slots[1] and slots[2] give the tooltips of the density, length-scale and direction
    // buttons, in that order.
    const auto& slots = hair_texture_slots();
    label(_("Hair Count"));
    count_text = text_field();
    density_button = texture_button(slots[0].tooltip);
    label(_("Hair Type"));
    type_choice = choice_field(hair_type_entries());
    filler();
    label(_("Random Seed"));
    seed_text = text_field();
    filler();
    label(_("Length"));
    length_text = text_field();
    length_scale_button = texture_button(slots[1].tooltip);
    label(_("Segment Count"));
    segments_text = text_field();
    filler();
    label(_("Start Radius"));
    start_radius_text = text_field();
    filler();
    label(_("End Radius"));
    end_radius_text = text_field();
    filler();
    label(_("Direction Fuzziness"));
    direction_fuzziness_text = text_field();
    filler();
    label(_("Length Fuzziness"));
    length_fuzziness_text = text_field();
    filler();
    label(_("Direction Align"));
    direction_align_choice = choice_field(hair_direction_entries());
    direction_button = texture_button(slots[2].tooltip);
    label(_("Gravity Dir"));
    gravity_dir_choice = choice_field(hair_direction_entries());
    filler();
    label(_("Gravity"));
    gravity_text = text_field();
    filler();
    box->Add(grid, 1, wxEXPAND);

    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, style.em / 2);
    fit_dialog(*this);
    Layout();

    // Focus events do not travel up to the parent as command events do, so kill-focus is bound on
    // each text control; all of them were created inside `inside`, which is why its children are
    // searched. Text-enter, choice and button events do travel up, so one binding on the dialog
    // catches them from every control.
    for (wxWindow* child : inside->GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child))
            text->Bind(wxEVT_KILL_FOCUS, &HairDlg::OnKillFocus, this);
    Bind(wxEVT_TEXT_ENTER, &HairDlg::OnTextEnter, this);
    Bind(wxEVT_CHOICE, &HairDlg::OnChoice, this);
    Bind(wxEVT_BUTTON, &HairDlg::OnButton, this);
}

// A linear search of a fixed table; any window not in it, null included, gives the empty key,
// which callers take as nothing to edit.
plexo::ustring HairDlg::key_of(const wxWindow* control) const
{
    const std::pair<const wxWindow*, const plexo::ustring*> keys[] = {
        {count_text, &sp::_hair_count_},
        {seed_text, &sp::_random_seed_},
        {length_text, &sp::_length_},
        {segments_text, &sp::_segment_count_},
        {start_radius_text, &sp::_start_radius_},
        {end_radius_text, &sp::_end_radius_},
        {direction_fuzziness_text, &sp::_direction_fuzziness_},
        {length_fuzziness_text, &sp::_length_fuzziness_},
        {gravity_text, &sp::_gravity_},
        {type_choice, &sp::_hair_type_},
        {direction_align_choice, &sp::_dir_align_},
        {gravity_dir_choice, &sp::_gravity_dir_},
        {density_button, &sp::_hair_density_},
        {length_scale_button, &sp::_hair_length_scale_},
        {direction_button, &sp::_hair_dir_},
    };
    for (const auto& [window, key] : keys)
        if (window == control)
            return *key;
    return {};
}

void HairDlg::UpdateControls()
{
    // ChangeValue sets the text without sending a text event. Each of these nine keys must have a
    // hair field description, as its result is dereferenced.
    for (wxTextCtrl* field : {count_text, seed_text, length_text, segments_text, start_radius_text, end_radius_text,
                              direction_fuzziness_text, length_fuzziness_text, gravity_text})
        field->ChangeValue(hair_field_text(params, *find_hair_field(key_of(field))));
    // A missing or non-string choice value shows the fallback; a value no item carries leaves the
    // choice as it was.
    select_value(type_choice, text_param(params, sp::_hair_type_, sp::_hair_flat_));
    select_value(direction_align_choice, text_param(params, sp::_dir_align_, sp::_pos_normal_));
    select_value(gravity_dir_choice, text_param(params, sp::_gravity_dir_, sp::_neg_z_axis_));
    // "..." marks a button whose key has a texture, "+" one without.
    for (wxButton* button : {density_button, length_scale_button, direction_button})
        button->SetLabel(scenix::has_texture(params, key_of(button)) ? "..." : "+");
}

void HairDlg::UpdatePreview()
{
    wxBusyCursor busy;
    const hair_patch_nodes_t patch = make_hair_patch(app->scene_graph, params);
    scenix::path_node_set_t next{patch.asset, patch.instance};
    // A step the main window declines (the long-render question) leaves the patch that is
    // in the scene, so closing never names nodes that were never added.
    if (!host->execute_command(hair_preview_command(app, preview_nodes, next)))
        return;
    // Updated only after the command ran, so preview_nodes always names the patch that is in the
    // scene.
    preview_nodes = std::move(next);
}

void HairDlg::EndModal(int code)
{
    // The flag makes the closing command run once even if EndModal is called again; the base
    // EndModal still runs each time. Every code other than wxID_CANCEL keeps the patch.
    if (!closed) {
        closed = true;
        const bool keep = code != wxID_CANCEL;
        const auto command = hair_closing_command(app, keep, preview_nodes, saved_selection);
        if (keep)
            host->record_command(command);
        else
            host->execute_command(command);
    }
    wxDialog::EndModal(code);
}

void HairDlg::commit_field(wxTextCtrl* field)
{
    const hair_field_t* number = find_hair_field(key_of(field));
    // A text control with no field description is not an editable number, so nothing happens.
    if (!number)
        return;
    // Refused and clamped input only redraws the controls from the map, so the field shows what is
    // stored; only a stored value also rebuilds the preview.
    switch (commit_hair_field(params, *number, field->GetValue())) {
    case hair_commit_t::unchanged:
        break;
    case hair_commit_t::refused:
    case hair_commit_t::clamped:
        UpdateControls();
        break;
    case hair_commit_t::stored:
        UpdateControls();
        UpdatePreview();
        break;
    }
}

void HairDlg::OnKillFocus(wxFocusEvent& event)
{
    // Skipped so that wx's own focus handling still runs after the commit.
    event.Skip();
    if (auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject()))
        commit_field(field);
}

void HairDlg::OnTextEnter(wxCommandEvent& event)
{
    // Handled here, not passed on: an Enter the text field leaves unprocessed presses the
    // dialog's default button, which would close the dialog with OK.
    if (auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject())) {
        commit_field(field);
        // Selecting the whole text lets the next typing replace the committed value.
        field->SelectAll();
    }
}

void HairDlg::OnChoice(wxCommandEvent& event)
{
    event.Skip();
    auto* choice = dynamic_cast<wxChoice*>(event.GetEventObject());
    // key_of of a null pointer is empty, so this one test also covers an event from a window that
    // is not a choice.
    const plexo::ustring key = key_of(choice);
    if (!choice || key.empty() || choice->GetSelection() == wxNOT_FOUND)
        return;
    // The value comes from the item's client data, not its index, since the list is sorted.
    if (const auto* data = dynamic_cast<const ChoiceData*>(choice->GetClientObject(unsigned(choice->GetSelection())))) {
        params[key] = data->value;
        UpdatePreview();
    }
}

void HairDlg::OnButton(wxEvent& event)
{
    // Passed on, so that OK and Cancel keep their standard behaviour.
    event.Skip();
    const auto* button = dynamic_cast<const wxButton*>(event.GetEventObject());
    // Any other button, OK and Cancel included, gets no menu.
    if (button == density_button || button == length_scale_button || button == direction_button)
        ShowTextureMenu(key_of(button));
}

std::unique_ptr<wxMenu> HairDlg::BuildTextureMenu(const plexo::ustring& key)
{
    auto menu = std::make_unique<wxMenu>();
    // NewControlId gives ids that do not clash with other windows; each handler is bound to its id
    // on the menu itself and captures the key by value, so it stays valid after this call returns.
    const int set_id = wxWindow::NewControlId();
    if (scenix::has_texture(params, key)) {
        menu->Append(set_id, _("Change Texture"));
        const int remove_id = wxWindow::NewControlId();
        menu->Append(remove_id, _("Remove Texture"));
        menu->Bind(wxEVT_MENU, [this, key](wxCommandEvent& event) { OnRemoveTexture(event, key); }, remove_id);
    } else {
        menu->Append(set_id, _("Set Texture"));
    }
    menu->Bind(wxEVT_MENU, [this, key](wxCommandEvent& event) { OnSetTexture(event, key); }, set_id);
    return menu;
}

void HairDlg::ShowTextureMenu(const plexo::ustring& key)
{
    const std::unique_ptr<wxMenu> menu = BuildTextureMenu(key);
    // The menu lives until this returns, so the presenter must show it and run any chosen entry
    // before returning.
    menu_presenter()(this, *menu);
}

void HairDlg::OnRemoveTexture(wxEvent&, const plexo::ustring& key)
{
    // `params` is changed in place, so the earlier state is passed as a separate copy.
    const plexo::any_map before = params;
    scenix::remove_texture(params, before, key, sp::_image_texture_, false);
    UpdateControls();
    UpdatePreview();
}

void HairDlg::OnSetTexture(wxEvent&, const plexo::ustring& key)
{
    // Paths are stored relative to the project, which has no location until it is saved.
    if (host->project_file().empty()) {
        message_box(_("Please save the project first. Texture paths are stored relative to the project's location."), _("Warning"),
                    wxOK | wxCENTRE | wxICON_WARNING);
        return;
    }
    const auto& graph = app->scene_graph;
    std::filesystem::path start;
    std::string stored_before;
    // A stored path names its file by its bytes, text or not; the file dialog shows them as text.
    if (scenix::get_texture_path(params, key, stored_before))
        start = graph->resolve_path(std::filesystem::path(stored_before), {});
    const auto as_text = [](const std::filesystem::path& path) { return wxString(decode_utf8_lossy(path.native())); };
    const auto chosen = choose_file({this, _("Select texture image"), as_text(start.parent_path()), as_text(start.filename()),
                                     case_blind_filter(texture_file_filter), wxFD_OPEN});
    if (!chosen)
        return;
    const std::filesystem::path stored = graph->make_resource_path(utf8_path(chosen->utf8_string()));
    // An absolute result means the file lies outside the project folder, as the warning says.
    if (stored.is_absolute()) {
        // Shown only while the setting allows it; ticking the box stores false, so it is not shown
        // again.
        if (warn_about_absolute_texture_path(app->settings)) {
            const bool ticked = show_opt_out_box(
                {this,
                 _("The texture file is outside your project folder. If you move your the project to another location, your texture "
                   "will not be found.\nPlease consider having your textures inside your project folder."),
                 _("Warning"), wxOK | wxCENTRE | wxICON_WARNING, _("Don't show this message again")});
            app->merge_settings({{settings_key::absolute_texture_path, !ticked}});
        }
        std::set<std::string> folders;
        for (const auto& folder : app->resource_paths())
            folders.insert(folder.string());
        // Logs the stored path with the resource root and the resource folders, each once and
        // sorted by the set.
        flog << absolute_texture_log(to_utf8(stored), to_utf8(graph->get_resource_root()), folders);
    }
    const plexo::any_map before = params;
    scenix::set_texture(params, before, key, sp::_image_texture_, false, to_utf8(stored));
    UpdateControls();
    UpdatePreview();
}

} // namespace app
