/*
 * The scatter dialog keeps a parameter map of defaults merged with the caller's settings: instance
 * count, distribution, random seed and a list of asset entries. Each change is written into that
 * map, the controls are redrawn from it, and update_position asks the scatter_generation_t for a
 * regeneration whose command the host runs; only an accepted regeneration is handed back to
 * accept. Assets are added through a modal picker and edited in a separate edit dialog that calls
 * back with the row it was opened on. EndModal takes the generation's closing command once,
 * recording it on OK and executing it on cancel.
 */
#include "app/tools/scatter_dlg.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/param_access.h"
#include "app/core/scatter/scatter_settings.h"
#include "app/core/text/utf8_text.h"
#include "app/editor/editor_host.h"
#include "app/tools/thumbnail_bitmap.h"
#include "app/tools/scatter_edit_dlg.h"
#include "app/tools/scatter_select_dlg.h"
#include "app/ui/fit_dialog.h"
#include "app/ui/icon_bitmap.h"
#include "app/core/edit/choice_data.h"

#include "scenix/params.h"
#include "scenix/values.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <stdexcept>

namespace app {

namespace sp = scenix::params;

namespace {

// The fallback is returned unless try_get_param writes a value.
int read_int(const plexo::any_map& params, const plexo::ustring& key, int fallback)
{
    int value = fallback;
    try_get_param(params, key, value);
    return value;
}

// A 16 by 16 icon tinted with the style's icon colour, with its action given only by the tooltip.
wxBitmapButton* icon_button(wxWindow* parent, const ui_style_t& style, const char* icon, const wxString& tooltip)
{
    wxBitmap bitmap;
    load_icon_bitmap(parent, bitmap, icon, wxSize(16, 16), style.icon_colour);
    auto* button = new wxBitmapButton(parent, wxID_ANY, bitmap);
    button->SetToolTip(tooltip);
    return button;
}

} // namespace

ScatterDlg::ScatterDlg(wxWindow* parent, app_manager_t* app, const plexo::any_map& settings, const wxString& title,
                       const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, wxID_ANY, title, position, size, style, "dialog"), app(app), host(find_editor_host(parent))
{
    // Without the main window no command of the scatter can run, so construction fails before any
    // control is built.
    if (!host)
        throw std::invalid_argument("the scatter dialog needs the main window as its parent");
    params = scenix::merge(make_default_scatter_params(), settings);
    build_controls();
    // Created once and reused for every edit; as a child of this dialog it is destroyed with it.
    edit_dlg = new ScatterEditDlg(this, app, _("Edit Asset"), wxDefaultPosition, wxDefaultSize,
                                  wxSIMPLE_BORDER | wxSTAY_ON_TOP | wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    update_controls();

    // Left empty when `_surfaces_` holds no interface pointer; otherwise it is queried for the
    // scenix interface.
    plexo::iptr<scenix::i_scenix_t> surfaces;
    if (const auto* held = find_param<plexo::iptr<plexo::i_unknown_t>>(params, sp::_surfaces_))
        surfaces = plexo::iptr<scenix::i_scenix_t>::query(*held, scenix::iid_scenix);
    // The generation needs the finished params, so it is made after the controls, and the first
    // update_position puts the initial scatter in the scene.
    m_generation = std::make_unique<scatter_generation_t>(app, surfaces);
    update_position();
}

ScatterDlg::~ScatterDlg() = default;

void ScatterDlg::build_controls()
{
    const ui_style_t& style = host->editor_style();
    const int gap = style.quarter_em;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    sizer->Add(box, 1, wxEXPAND | wxALL, style.em / 2);
    wxWindow* inside = box->GetStaticBox();

    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1, 1);
    const auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(inside, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    label(_("Instance Count"));
    count_text = new wxTextCtrl(inside, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT);
    grid->Add(count_text, 1, wxEXPAND);
    label(_("Distribution"));
    // The list is sorted by label, so the value each item stands for is kept in its ChoiceData.
    distribution_choice = new wxChoice(inside, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT);
    distribution_choice->Append("Random", new ChoiceData(scatter_random));
    distribution_choice->Append("Projected Grid +Z", new ChoiceData(scatter_projected_grid_pos_z));
    grid->Add(distribution_choice, 1, wxEXPAND);
    label(_("Random Seed"));
    seed_text = new wxTextCtrl(inside, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT);
    grid->Add(seed_text, 1, wxEXPAND);
    box->Add(grid, 0, wxEXPAND | wxALL, gap);

    asset_list = new wxDataViewListCtrl(inside, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(150, 200)), wxDV_NO_HEADER | wxDV_SINGLE);
    asset_list->AppendIconTextColumn(wxString(), wxDATAVIEW_CELL_INERT, -1, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    box->Add(asset_list, 1, wxEXPAND | wxALL, gap);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    add_button = icon_button(inside, style, "ScatterDlgAddAsset", _("Add Asset"));
    edit_button = icon_button(inside, style, "ScatterDlgEditAsset", _("Edit Asset"));
    remove_button = icon_button(inside, style, "ScatterDlgRemoveAsset", _("Remove Asset"));
    clear_button = icon_button(inside, style, "ScatterDlgClearAssets", _("Clear Assets"));
    for (wxBitmapButton* button : {add_button, edit_button, remove_button, clear_button})
        row->Add(button, 0, wxLEFT, gap);
    box->Add(row, 0, wxEXPAND | wxALL, gap);

    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, style.em / 2);
    fit_dialog(*this);

    // Bound by id, so each button reaches only its own handler and OK and Cancel keep their
    // standard behaviour.
    Bind(wxEVT_BUTTON, &ScatterDlg::OnAddAsset, this, add_button->GetId());
    Bind(wxEVT_BUTTON, &ScatterDlg::OnEditAsset, this, edit_button->GetId());
    Bind(wxEVT_BUTTON, &ScatterDlg::OnRemoveAsset, this, remove_button->GetId());
    Bind(wxEVT_BUTTON, &ScatterDlg::OnClearAssets, this, clear_button->GetId());
    // Activating a row, as by a double click, opens the editor on the selected row.
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent&) { edit_asset(); });
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &ScatterDlg::OnSelectionChanged, this);
    Bind(wxEVT_CHOICE, &ScatterDlg::OnDistribution, this);
    Bind(wxEVT_TEXT_ENTER, &ScatterDlg::OnTextEnter, this);
    // Focus events do not travel up to the dialog, so each text control gets its own binding.
    count_text->Bind(wxEVT_KILL_FOCUS, &ScatterDlg::OnKillFocus, this);
    seed_text->Bind(wxEVT_KILL_FOCUS, &ScatterDlg::OnKillFocus, this);
}

// When find_param finds no list under the key, an empty one is stored first, so callers always get
// a list to change; the reference points into `params`.
std::vector<plexo::any_map>& ScatterDlg::assets()
{
    auto* list = find_param<std::vector<plexo::any_map>>(params, sp::_assets_);
    if (!list) {
        params[sp::_assets_] = std::vector<plexo::any_map>{};
        list = find_param<std::vector<plexo::any_map>>(params, sp::_assets_);
    }
    return *list;
}

// -1 when no row is selected.
int ScatterDlg::selected_row() const
{
    return asset_list->GetSelectedRow();
}

void ScatterDlg::update_controls()
{
    update_fields();
    update_asset_list();
}

// ChangeValue sends no text event. A missing distribution shows scatter_random, and a value no
// item carries leaves the choice as it was.
void ScatterDlg::update_fields()
{
    count_text->ChangeValue(wxString::Format("%d", read_int(params, sp::_instance_count_, 0)));
    seed_text->ChangeValue(wxString::Format("%d", read_int(params, sp::_random_seed_, 0)));

    plexo::ustring distribution = scatter_random;
    try_get_param(params, sp::_distribution_, distribution);
    for (unsigned i = 0; i < distribution_choice->GetCount(); ++i) {
        const auto* data = dynamic_cast<const ChoiceData*>(distribution_choice->GetClientObject(i));
        if (data && data->value == distribution)
            distribution_choice->SetSelection(int(i));
    }
}

void ScatterDlg::update_asset_list()
{
    // Read before the list is cleared. Example: three rows with row 2 selected and the last asset
    // removed: remembered is 2, rows becomes 2, so row 0 is selected.
    const int remembered = selected_row();
    asset_list->DeleteAllItems();
    for (const plexo::any_map& entry : assets()) {
        std::string file;
        try_get_param(entry, sp::_file_path_, file);
        // The stored bytes name the file as they are; the list shows them as text whatever
        // they hold and whatever the locale.
        const std::filesystem::path path(file);
        wxBitmap icon;
        make_thumbnail_bitmap(icon, this, stored_asset_info(*app, path), wxSize(16, 16));
        wxVector<wxVariant> row;
        wxVariant cell;
        // Only the file name without its extension is shown.
        cell << wxDataViewIconText(wxString(decode_utf8_lossy(path.stem().native())), wxBitmapBundle(icon));
        row.push_back(cell);
        asset_list->AppendItem(row);
    }
    const int rows = asset_list->GetItemCount();
    if (rows > 0)
        asset_list->SelectRow(unsigned(remembered >= 0 && remembered < rows ? remembered : 0));

    // Edit, Remove and Clear have nothing to act on in an empty list.
    const bool any = !assets().empty();
    edit_button->Enable(any);
    remove_button->Enable(any);
    clear_button->Enable(any);
}

void ScatterDlg::update_position()
{
    wxBusyCursor busy;
    scatter_generation_t::regeneration_t next = m_generation->regenerate(params);
    // A command the main window declines (the long-render question) leaves the scatter
    // that is in the scene.
    if (next.command && !host->execute_command(next.command))
        return;
    // A regeneration with no command is accepted as it is; one with a command only after the host
    // ran it.
    m_generation->accept(std::move(next));
}

void ScatterDlg::edit_asset()
{
    const int row = selected_row();
    if (row < 0 || std::size_t(row) >= assets().size())
        return;
    // The callback captures the row index, not the entry, and is checked again when it runs.
    edit_dlg->edit(assets()[std::size_t(row)], [this, row] { take_edited_entry(std::size_t(row)); });
}

void ScatterDlg::take_edited_entry(std::size_t row)
{
    // The row may have been removed while the editor was away.
    if (row >= assets().size())
        return;
    // The entry is replaced by the editor's parameters as a whole, then the scatter is placed
    // again.
    assets()[row] = edit_dlg->get_params();
    update_position();
}

void ScatterDlg::EndModal(int code)
{
    // The flag makes the closing command run once even if EndModal is called again; every code
    // other than wxID_CANCEL keeps the scatter, and without a command nothing is done.
    if (!closed) {
        closed = true;
        const bool keep = code != wxID_CANCEL;
        if (const auto command = m_generation->closing_command(keep)) {
            if (keep)
                host->record_command(command);
            else
                host->execute_command(command);
        }
    }
    wxDialog::EndModal(code);
}

void ScatterDlg::OnAddAsset(wxCommandEvent&)
{
    // Modal and built on the stack, so it is gone when this handler returns.
    ScatterSelectDlg picker(this, app, _("Select Asset"), wxDefaultPosition, FromDIP(wxSize(300, 600)),
                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX | wxSTAY_ON_TOP |
                                wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    picker.Centre(wxBOTH);
    picker.select_category(asset_category);
    const int answer = picker.ShowModal();
    if (answer == wxID_OK) {
        const std::wstring file = picker.get_selected_path();
        // An OK with no path chosen adds nothing.
        if (!file.empty()) {
            plexo::any_map entry = make_asset_entry();
            // The path is stored as UTF-8 bytes, the form update_asset_list reads back.
            entry[sp::_file_path_] = to_utf8(file);
            assets().push_back(std::move(entry));
            update_controls();
            update_position();
        }
    }
    // Taken even on cancel, so the next picker opens in the category last browsed.
    asset_category = picker.get_category();
}

void ScatterDlg::OnEditAsset(wxCommandEvent&)
{
    edit_asset();
}

void ScatterDlg::OnRemoveAsset(wxCommandEvent&)
{
    const int row = selected_row();
    // With no row selected, or one out of range, nothing is removed.
    if (row < 0 || std::size_t(row) >= assets().size())
        return;
    assets().erase(assets().begin() + row);
    update_controls();
    update_position();
}

void ScatterDlg::OnClearAssets(wxCommandEvent&)
{
    assets().clear();
    update_controls();
    update_position();
}

void ScatterDlg::OnSelectionChanged(wxDataViewEvent&)
{
    const int now = selected_row();
    const int rows = asset_list->GetItemCount();
    // A click on the empty part of the list never leaves the list without a selected row.
    if (rows > 0 && now < 0)
        asset_list->SelectRow(unsigned(last_row >= 0 && last_row < rows ? last_row : 0));
    last_row = now;
}

void ScatterDlg::OnDistribution(wxCommandEvent&)
{
    // The value comes from the item's client data, since the list is sorted.
    const int selection = distribution_choice->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    if (const auto* data = dynamic_cast<const ChoiceData*>(distribution_choice->GetClientObject(unsigned(selection)))) {
        params[sp::_distribution_] = data->value;
        update_position();
    }
}

void ScatterDlg::OnKillFocus(wxFocusEvent& event)
{
    // Skipped so that wx's own focus handling still runs.
    event.Skip();
    auto* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (text != count_text && text != seed_text)
        return;
    long typed = 0;
    // Text that is not a whole decimal number is dropped and the stored value shown again.
    if (!text->GetValue().ToLong(&typed, 10)) {
        update_fields();
        return;
    }
    const bool count = text == count_text;
    const plexo::ustring& key = count ? sp::_instance_count_ : sp::_random_seed_;
    const long lowest = count ? scatter_count_min : scatter_seed_min;
    const long highest = count ? scatter_count_max : scatter_seed_max;
    // Clamped as a long before narrowing to int; typed text above `highest` becomes `highest`.
    const int value = int(std::clamp(typed, lowest, highest));
    // A value differing from the stored one is stored and placed; if it equals the stored one but
    // was clamped, such as typing above the maximum while the maximum is stored, only the text is
    // redrawn.
    if (value != read_int(params, key, 0)) {
        params[key] = value;
        update_fields();
        update_position();
    } else if (long(value) != typed) {
        update_fields();
    }
}

void ScatterDlg::OnTextEnter(wxCommandEvent& event)
{
    // Handled here: an Enter the text field leaves unprocessed presses the dialog's default
    // button, which would close the dialog with OK.
    wxFocusEvent focus(wxEVT_KILL_FOCUS, event.GetId());
    focus.SetEventObject(event.GetEventObject());
    OnKillFocus(focus);
    if (auto* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject()))
        text->SelectAll();
}

} // namespace app
