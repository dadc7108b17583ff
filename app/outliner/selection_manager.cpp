/*
 * Lists the scene's layers and the document's saved selections in a sorted, multi-select list box,
 * and turns row choices and button presses into undoable commands. update_controls refills the
 * rows from group_rows and gives each one a LayerData or SelectionData holding its entry's index.
 * It then selects the rows the current selection covers. The handlers read rows back through
 * entry_of and gather their paths. OnSelect turns those paths into a selection command. The other
 * handlers build a new saved-selection list, which change_selections wraps as one params command
 * on the document settings.
 */
#include "app/outliner/selection_manager.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/command_flags.h"
#include "app/core/commands/params_command.h"
#include "app/core/commands/selection_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/outliner/selection_groups.h"
#include "app/editor/editor_host.h"
#include "app/ui/text_entry.h"

#include "scenix/params.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <algorithm>
#include <set>

namespace app {

namespace {

namespace sp = scenix::params;

// What a selection change and a change of the saved selections ask the main window's
// hook to refresh.
constexpr int selection_flags =
    flag_update_selection_manager | flag_update_outliner_selection | flag_update_editor | flag_mask_dirty | flag_update_mask;
// The scene selection does not change, so the outliner and mask are not asked to refresh.
constexpr int saved_selections_flags = flag_update_selection_manager | flag_update_editor;

void warn(const wxString& message)
{
    message_box(message, _("Warning"), wxOK | wxICON_WARNING | wxCENTRE);
}

// Where a row's entry is: its list and its index there.
struct row_entry_t {
    group_source source;
    std::size_t index;
};

row_entry_t entry_of(const wxListBox& list, unsigned row)
{
    const auto* data = dynamic_cast<const CustomData*>(list.GetClientObject(row));
    // A row without CustomData gets index size_t(-1), which no entry has. Any CustomData that is
    // not LayerData counts as a saved selection.
    if (!data)
        return {group_source::selection, std::size_t(-1)};
    const bool layer = dynamic_cast<const LayerData*>(data) != nullptr;
    return {layer ? group_source::layer : group_source::selection, std::size_t(data->index)};
}

std::vector<unsigned> selected_rows(const wxListBox& list)
{
    wxArrayInt chosen;
    list.GetSelections(chosen);
    return {chosen.begin(), chosen.end()};
}

} // namespace

SelectionManager::SelectionManager(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
                                   const wxSize& size, long style)
    : SideWindow(parent, application, title, position, size, style)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // wxLB_SORT orders the rows by their text, and wxLB_EXTENDED lets shift and ctrl clicks choose
    // several rows.
    list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 300), 0, nullptr, wxLB_EXTENDED | wxLB_SORT,
                         wxDefaultValidator, "listBox");
    sizer->Add(list, 1, wxEXPAND | wxALL, 5);
    const auto add_button = [&](const wxString& label, const wxString& tip) {
        auto* button = new wxButton(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
        button->SetToolTip(tip);
        sizer->Add(button, 0, wxEXPAND | wxALL, 5);
        return button;
    };
    save_button = add_button(_("Save"), _("Save current selection"));
    delete_button = add_button(_("Delete"), _("Delete selection"));
    merge_button = add_button(_("Merge"), _("Merge selections"));
    sizer->AddSpacer(5);

    save_button->Bind(wxEVT_BUTTON, &SelectionManager::OnSave, this);
    delete_button->Bind(wxEVT_BUTTON, &SelectionManager::OnDelete, this);
    merge_button->Bind(wxEVT_BUTTON, &SelectionManager::OnMerge, this);
    list->Bind(wxEVT_LISTBOX, &SelectionManager::OnSelect, this);
    list->Bind(wxEVT_LISTBOX_DCLICK, &SelectionManager::OnRename, this);

    update_controls();
    Layout();
}

void SelectionManager::update_controls()
{
    // OnSelect returns at once while updating is set, so the rows chosen during the refill are not
    // taken as user choices.
    updating = true;
    list->Clear();
    const layer_list_t layers = get_layers(application->scene_graph);
    const path_group_list_t selections = saved_selections(application->document_settings);
    for (const group_row_t& row : group_rows(layers, selections)) {
        CustomData* data = row.source == group_source::layer ? static_cast<CustomData*>(new LayerData(row.index))
                                                             : new SelectionData(row.index);
        // The list box owns each row's client data and frees it on the next Clear.
        list->Append(row.text, data);
    }
    // Sorted by text: the client data, not the position, ties a row to its entry.
    const path_set_t selected = paths_of(application->selection);
    for (unsigned row = 0; row < list->GetCount(); ++row) {
        const row_entry_t entry = entry_of(*list, row);
        if (row_covered(entry_paths(entry.source, entry.index, layers, selections), selected))
            list->SetSelection(int(row));
    }
    updating = false;
}

void SelectionManager::OnSelect(wxCommandEvent&)
{
    if (updating)
        return;
    const layer_list_t layers = get_layers(application->scene_graph);
    const path_group_list_t selections = saved_selections(application->document_settings);
    path_set_t paths;
    for (unsigned row : selected_rows(*list)) {
        const row_entry_t entry = entry_of(*list, row);
        paths.merge(entry_paths(entry.source, entry.index, layers, selections));
    }
    const scenix::path_node_set_t chosen = path_nodes_at(application->scene_graph, paths);
    if (chosen == application->selection)
        return;
    // Equal node sets return above, so clicking rows that match the current selection adds no undo
    // step.
    run_command(create_selection_command(application, application->selection, chosen, selection_flags));
}

void SelectionManager::OnSave(wxCommandEvent&)
{
    if (application->selection.empty()) {
        warn(_("Cannot save an empty selection. Please select something first."));
        return;
    }
    std::vector<scenix::path_t> paths;
    for (const scenix::path_node_ptr& place : application->selection)
        paths.push_back(place->get_path());
    path_group_list_t after = saved_selections(application->document_settings);
    // Appended at the end, so the indices held by existing rows stay valid. Each save gets the
    // same translated name until renamed.
    after.push_back(make_path_group(_("Saved selection").utf8_string(), paths));
    change_selections(after);
}

void SelectionManager::OnDelete(wxCommandEvent&)
{
    const std::vector<unsigned> rows = selected_rows(*list);
    if (rows.empty())
        return;
    list->DeselectAll();
    std::set<std::size_t> gone;
    for (unsigned row : rows) {
        const row_entry_t entry = entry_of(*list, row);
        if (entry.source == group_source::selection)
            gone.insert(entry.index);
    }
    const path_group_list_t before = saved_selections(application->document_settings);
    path_group_list_t after;
    // Keeps the order of the remaining entries. With 3 entries and rows for entry 1 chosen, after
    // holds entries 0 and 2.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!gone.count(i))
            after.push_back(before[i]);
    // One step also when only layers were chosen: the user asked for a deletion.
    change_selections(after);
}

void SelectionManager::OnMerge(wxCommandEvent&)
{
    const std::vector<unsigned> rows = selected_rows(*list);
    if (rows.empty()) {
        warn(_("Nothing selected. Please select one or more items to merge from the above list."));
        return;
    }
    list->DeselectAll();
    const layer_list_t layers = get_layers(application->scene_graph);
    path_group_list_t after = saved_selections(application->document_settings);
    path_set_t paths;
    for (unsigned row : rows) {
        const row_entry_t entry = entry_of(*list, row);
        // entry_paths reads `after` before the new group is pushed, so row indices still match.
        // Paths shared by rows enter the set once: {a, b} and {b, c} merge into a group of a, b
        // and c.
        paths.merge(entry_paths(entry.source, entry.index, layers, after));
    }
    after.push_back(make_path_group(_("Merged selection").utf8_string(), {paths.begin(), paths.end()}));
    change_selections(after);
}

void SelectionManager::OnRename(wxCommandEvent&)
{
    const std::vector<unsigned> rows = selected_rows(*list);
    if (rows.size() != 1)
        return;
    const row_entry_t entry = entry_of(*list, rows.front());
    if (entry.source == group_source::layer) {
        warn(_("Layers cannot be renamed"));
        return;
    }
    path_group_list_t after = saved_selections(application->document_settings);
    // The row's index may be stale once the saved selections changed without a refill.
    if (entry.index >= after.size())
        return;
    const wxString current = list->GetString(rows.front());
    const std::optional<wxString> answer = ask_text({this, _("New name:"), _("Rename Selection"), current});
    // Nothing changes on cancel, an empty name or the same name.
    if (!answer || answer->empty() || *answer == current)
        return;
    after[entry.index][sp::_name_] = answer->utf8_string();
    change_selections(after);
}

void SelectionManager::change_selections(const std::vector<plexo::any_map>& after)
{
    // Both maps hold the whole list under document_key::selections, so the command can put back
    // the list as it was when this call read it.
    const plexo::any_map before{{document_key::selections, saved_selections(application->document_settings)}};
    run_command(create_params_command(application, before, {{document_key::selections, after}}, saved_selections_flags));
}

void SelectionManager::run_command(const plexo::iptr<command::i_command_t>& command)
{
    if (editor_host_t* host = find_editor_host(GetParent()))
        host->execute_and_record_command(command);
}

} // namespace app
