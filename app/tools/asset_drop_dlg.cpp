/*
 * Places a dropped asset in the scene as soon as the dialog opens, and lets the user tune its
 * placement before keeping or discarding it. The constructor computes a placement from the drop's
 * ray, hit and bounding box, then adds and selects the instance nodes through
 * host.execute_command. Each later choice or number edit updates settings and calls
 * apply_placement, which re-seeds the random draws with the dialog's seed and only changes the
 * instance's transform. EndModal ends the drop: cancel removes the nodes and restores the previous
 * selection, while any other code records one add-and-select command. After that, the finished
 * flag makes later edits do nothing.
 */
#include "app/tools/asset_drop_dlg.h"

#include "app/core/application/app_manager.h"
#include "app/core/assets/asset_placement.h"
#include "app/core/assets/random_draws.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/selection_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"
#include "app/core/document/param_access.h"
#include "app/core/edit/choice_data.h"
#include "app/core/edit/value_format.h"
#include "app/core/jobs/message_box.h"

#include "scenix/commands.h"
#include "scenix/params.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace app {

namespace sp = scenix::params;
namespace pk = placement_key;

namespace {

// Edits smaller than this are typing noise, not a change.
constexpr double float_tolerance = 0.00001;

// Eleven labels in the order of placement_fields(): entry k labels field k. The first three are
// the biases, the next eight the random ranges.
const char* const text_labels[] = {"Bias X",        "Bias Y",        "Bias Z",        "Random RX Min",
                                   "Random RX Max", "Random RY Min", "Random RY Max", "Random RZ Min",
                                   "Random RZ Max", "Random Scale Min", "Random Scale Max"};

// The whole text as a finite number (leading blanks allowed); nothing for an empty text,
// trailing characters, a value out of double's range, NaN or infinity.
bool parse_number(const wxString& text, double& out)
{
    const std::string s = text.utf8_string();
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // errno is cleared first because strtod only sets it on error. Examples: " 2.5" gives 2.5;
    // "2.5x" stops at x; "1e999" sets ERANGE; "nan" parses but is not finite; all but the first
    // are rejected.
    if (end == s.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

wxString format_value(float v)
{
    char text[64];
    // snprintf truncates at the 64-byte buffer, and the float is passed as double for the variadic
    // call.
    std::snprintf(text, sizeof text, make_value_format(v, 4, 3).c_str(), double(v));
    return wxString::FromUTF8(text);
}

} // namespace

AssetDropDlg::AssetDropDlg(wxWindow* parent, app_manager_t* application, editor_host_t& host, const plexo::any_map& settings,
                           const vorta::ray& ray, const vorta::hit_t& hit, const scenix::path_node_ptr& instance,
                           const scenix::path_node_set_t& instance_nodes, const scenix::box_t& box, const wxString& title,
                           const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, wxID_ANY, title, position, size, style, "dialog"),
      application(application),
      host(host),
      settings(settings),
      ray(ray),
      hit(hit),
      instance(instance),
      instance_nodes(instance_nodes),
      box(box)
{
    sanitize_placement_settings(this->settings);
    // The seed is drawn once from the current sequence; apply_placement re-seeds with it, so every
    // recomputation makes the same random draws.
    seed = static_cast<unsigned>(random_draw());
    build_layout();
    // Taken before the nodes are added and selected, so cancelling can restore it.
    previous_selection = application->selection;

    // The first placement draws from where the sequence stands; later ones re-seed.
    plexo::any_map placement;
    compute_placement(box, ray, hit, this->settings, placement);
    const auto& graph = application->scene_graph;
    instance->set_transform_params(graph->make_params(placement));
    // placed keeps whether the add ran; EndModal only undoes or records the drop when it did.
    placed = host.execute_command(create_multi_command(
        application,
        {scenix::create_node_command(graph, scenix::node_command_add, instance_nodes),
         create_selection_command(application, previous_selection, instance_nodes, 0)},
        add_remove_flags));
    update_controls();
}

AssetDropDlg::~AssetDropDlg() = default;

void AssetDropDlg::build_layout()
{
    const ui_style_t& style = host.editor_style();
    const int em = style.em_width > 0 ? style.em_width : 10;
    // The em width falls back to 10 when the style gives none. small is a fifth of it, rounded: an
    // em of 8 gives 1.6, so 2.
    const int small = static_cast<int>(std::lround(em / 5.0));

    auto* box_sizer = new wxStaticBoxSizer(wxVERTICAL, this);
    wxWindow* panel = box_sizer->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2);
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->AddGrowableCol(1);

    const auto add_label = [&](const char* label) {
        grid->Add(new wxStaticText(panel, wxID_ANY, wxGetTranslation(label)), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, small);
    };
    const auto add_choice = [&](std::size_t index, const char* label, const plexo::ustring& key, const plexo::ustring& fallback,
                                const std::vector<std::pair<const char*, plexo::ustring>>& items) {
        add_label(label);
        // wxCB_SORT reorders the entries by label, so each entry's ChoiceData, not its position,
        // gives its value.
        auto* choice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT,
                                    wxDefaultValidator, label);
        wxArrayString labels;
        std::vector<plexo::ustring> values;
        for (const auto& [text, value] : items) {
            labels.Add(wxString::FromUTF8(text));
            values.push_back(value);
        }
        std::vector<wxClientData*> data;
        choice->Append(labels, make_choice_data(values, data));
        grid->Add(choice, 1, wxEXPAND);
        choices[index] = {choice, key, fallback};
    };
    std::size_t next_text = 0;
    const auto add_texts = [&](std::size_t count) {
        // next_text runs across both calls, so the first call takes fields 0 to 2 and the second
        // takes 3 to 10, matching text_labels.
        for (std::size_t k = 0; k < count; ++k, ++next_text) {
            const char* label = text_labels[next_text];
            add_label(label);
            auto* text = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT | wxTE_PROCESS_ENTER,
                                        wxDefaultValidator, label);
            // Leaving a field commits it, the same as pressing Enter.
            text->Bind(wxEVT_KILL_FOCUS, &AssetDropDlg::OnKillFocus, this);
            grid->Add(text, 1, wxEXPAND);
            texts[next_text] = {text, &placement_fields()[next_text]};
        }
    };
    const std::vector<std::pair<const char*, plexo::ustring>> aligns = {
        {"Min", sp::_min_}, {"Max", sp::_max_}, {"Center", sp::_center_}, {"Pivot", sp::_pivot_}};
    add_choice(0, "Align X", pk::x_align, sp::_pivot_, aligns);
    add_choice(1, "Align Y", pk::y_align, sp::_pivot_, aligns);
    add_choice(2, "Align Z", pk::z_align, sp::_pivot_, aligns);
    add_texts(3);
    add_choice(3, "Direction Align", sp::_dir_align_, sp::_pos_z_axis_,
               {{"Normal", sp::_normal_},
                {"Positive Normal", sp::_pos_normal_},
                {"Negative Normal", sp::_neg_normal_},
                {"Positive X-Axis", sp::_pos_x_axis_},
                {"Negative X-Axis", sp::_neg_x_axis_},
                {"Positive Y-Axis", sp::_pos_y_axis_},
                {"Negative Y-Axis", sp::_neg_y_axis_},
                {"Positive Z-Axis", sp::_pos_z_axis_},
                {"Negative Z-Axis", sp::_neg_z_axis_}});
    add_texts(8);
    box_sizer->Add(grid, 0, wxEXPAND);
    box_sizer->AddSpacer(6 * small);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Controls carry their untranslated label as window name.
    auto* save = new wxButton(panel, wxID_ANY, _("Save Settings"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              "Save Settings");
    save->SetToolTip(_("Use the current settings every time an asset is dropped"));
    auto* restore = new wxButton(panel, wxID_ANY, _("Restore Defaults"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                 "Restore Defaults");
    restore->SetToolTip(_("Restore default settings"));
    buttons->AddStretchSpacer();
    buttons->Add(save);
    buttons->AddSpacer(20);
    buttons->Add(restore);
    buttons->AddStretchSpacer();
    box_sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 2 * small);
    box_sizer->AddStretchSpacer();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box_sizer, 1, wxEXPAND);
    // The standard OK and Cancel buttons close the dialog through EndModal with their ids, so
    // these ids reach the override below.
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, em);
    SetSizerAndFit(top);
    Layout();

    save->Bind(wxEVT_BUTTON, &AssetDropDlg::OnSaveSettings, this);
    restore->Bind(wxEVT_BUTTON, &AssetDropDlg::OnRestoreDefaults, this);
    Bind(wxEVT_TEXT_ENTER, &AssetDropDlg::OnTextEnter, this);
    Bind(wxEVT_CHOICE, &AssetDropDlg::OnChoice, this);
}

void AssetDropDlg::update_controls()
{
    for (const choice_field_t& c : choices) {
        plexo::ustring value = c.fallback;
        // A key missing from settings leaves the fallback. If no entry's value matches, the choice
        // keeps its current selection.
        try_get_param(settings, c.key, value);
        for (unsigned i = 0; i < c.control->GetCount(); ++i) {
            const auto* data = dynamic_cast<const ChoiceData*>(c.control->GetClientObject(i));
            if (data && data->value == value) {
                c.control->SetSelection(int(i));
                break;
            }
        }
    }
    for (const text_field_t& t : texts)
        t.control->ChangeValue(format_value(placement_float(settings, *t.field)));
}

void AssetDropDlg::apply_placement()
{
    seed_random_draws(seed);
    plexo::any_map placement;
    compute_placement(box, ray, hit, settings, placement);
    const auto& graph = application->scene_graph;
    host.execute_command(create_multi_command(
        application,
        {scenix::create_node_params_command(graph, scenix::node_params_command_transform, instance,
                                            instance->get_transform_params(), graph->make_params(placement))},
        apply_flags));
}

void AssetDropDlg::OnChoice(wxCommandEvent& event)
{
    for (const choice_field_t& c : choices) {
        if (c.control != event.GetEventObject())
            continue;
        const int row = c.control->GetSelection();
        const auto* data = row == wxNOT_FOUND ? nullptr : dynamic_cast<const ChoiceData*>(c.control->GetClientObject(unsigned(row)));
        // The choice was found, so the event is consumed even when it has no value or the drop is
        // finished.
        if (!data || finished)
            return;
        settings[c.key] = data->value;
        apply_placement();
        return;
    }
    // Events from any other control go on to other handlers.
    event.Skip();
}

AssetDropDlg::text_field_t* AssetDropDlg::text_field_of(const wxObject* control)
{
    for (text_field_t& t : texts)
        if (t.control == control)
            return &t;
    return nullptr;
}

void AssetDropDlg::commit_text(const text_field_t& t)
{
    if (finished)
        return;
    double typed = 0.0;
    if (!parse_number(t.control->GetValue(), typed)) {
        // Text that is not a number is replaced by the stored value.
        update_controls();
        return;
    }
    const float clamped = static_cast<float>(std::clamp(typed, double(t.field->lowest), double(t.field->highest)));
    // Example with range 0 to 10 and stored 2: typing 15 clamps to 10, which differs, so it is
    // stored, shown and applied. Typing -3 with stored 0 clamps to 0, equal to the stored value
    // but 3 from the typed one, so only the text is reset. Typing 2.000001 changes nothing.
    if (std::fabs(double(clamped) - double(placement_float(settings, *t.field))) > float_tolerance) {
        settings[t.field->key] = clamped;
        update_controls();
        apply_placement();
    } else if (std::fabs(double(clamped) - typed) > float_tolerance) {
        update_controls();
    }
}

void AssetDropDlg::OnKillFocus(wxFocusEvent& event)
{
    if (const text_field_t* t = text_field_of(event.GetEventObject()))
        commit_text(*t);
    event.Skip();
}

void AssetDropDlg::OnTextEnter(wxCommandEvent& event)
{
    if (const text_field_t* t = text_field_of(event.GetEventObject())) {
        commit_text(*t);
        // Selecting the text after Enter lets the next typing replace it.
        t->control->SelectAll();
    }
    event.Skip();
}

void AssetDropDlg::OnSaveSettings(wxCommandEvent&)
{
    // Committing every field first includes a value that was typed but not yet committed. Each
    // commit may also re-apply the placement.
    for (const text_field_t& t : texts)
        commit_text(t);
    application->set_document_params({{document_key::ast_dlg, settings}});
    message_box(_("Settings will be reused next time an asset is dropped."), _("Settings saved."), wxOK | wxICON_INFORMATION);
}

void AssetDropDlg::OnRestoreDefaults(wxCommandEvent&)
{
    settings = make_default_placement_params();
    application->set_document_params({{document_key::ast_dlg, settings}});
    update_controls();
    apply_placement();
}

void AssetDropDlg::EndModal(int code)
{
    // finished is set before the commands run, so events they cause cannot start another
    // placement.
    if (!finished && placed) {
        finished = true;
        const auto& graph = application->scene_graph;
        if (code == wxID_CANCEL) {
            host.execute_command(create_multi_command(
                application,
                {scenix::create_node_command(graph, scenix::node_command_remove, instance_nodes),
                 create_selection_command(application, application->selection, previous_selection, 0)},
                add_remove_flags));
        } else {
            // The nodes are already in the scene, so this add is recorded, not executed: the whole
            // drop becomes one undo step.
            host.record_command(create_multi_command(
                application,
                {scenix::create_node_command(graph, scenix::node_command_add, instance_nodes),
                 create_selection_command(application, previous_selection, instance_nodes, 0)},
                add_remove_flags));
        }
    }
    // Set also when nothing was placed, so later edits are ignored.
    finished = true;
    wxDialog::EndModal(code);
}

} // namespace app
