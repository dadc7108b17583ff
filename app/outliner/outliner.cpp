/*
 * Shows the document's scene graph as a tree control and turns the user's edits in it into
 * commands. The outliner_tree_t member decides which items exist and changes the control only
 * through the private outliner_view_t methods below, which map its item handles to the control's
 * item ids. Graph reports reach apply_graph_changes through graph_change_queue_t and CallAfter, so
 * they are applied after the current event. Each handler first calls shows_current_document, which
 * rebuilds the tree if the application's graph was replaced. Renames and selection changes go to
 * the editor host as recorded commands, and menu entries are posted to the parent window.
 */
#include "app/outliner/outliner.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/command_flags.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/selection_command.h"
#include "app/editor/editor_host.h"
#include "app/ui/command_ids.h"
#include "app/ui/icon_bitmap.h"
#include "app/ui/selection_popup.h"

#include "scenix/commands.h"
#include "scenix/params.h"

#include <wx/dataview.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

namespace app {

namespace {

namespace sp = scenix::params;

// What a rename and a selection change ask the main window's hook to refresh.
constexpr int rename_flags = flag_update_outliner_selection;
constexpr int selection_flags =
    flag_update_selection_manager | flag_update_outliner_selection | flag_update_editor | flag_mask_dirty | flag_update_mask;

// A handle is the control item's own id, as insert_item returns it, so wrapping it gives back the
// same item; a null handle gives the invisible root.
wxDataViewItem item_of(outliner_item_t item)
{
    return wxDataViewItem(item);
}

// The tree's store as the control's own, but shown in the store's order. The control's
// store asks to be sorted (containers before leaves, by a linear search per comparison): the
// outliner orders siblings itself, and sorting on every insertion made adding many items
// quadratic.
class outliner_store_t : public wxDataViewTreeStore {
public:
    bool HasDefaultCompare() const override { return false; }
};

} // namespace

wxColour outliner_icon_colour(const wxColour& background)
{
    // Integer mean of the channels: (30, 40, 50) gives 40, below 100, so the icons are near white;
    // (200, 200, 200) gives 200, so they are mid grey.
    const int mean = (background.Red() + background.Green() + background.Blue()) / 3;
    return mean < 100 ? wxColour(240, 240, 240, 255) : wxColour(110, 110, 110, 255);
}

const Outliner::menu_ids_t& Outliner::menu_ids()
{
    // A function-local static, so the four ids are reserved once, on the first call, and every
    // outliner shares them.
    static const menu_ids_t ids{wxWindow::NewControlId(), wxWindow::NewControlId(), wxWindow::NewControlId(),
                                wxWindow::NewControlId()};
    return ids;
}

// tree_items gets this window as its view and the translated root text. The queue's callback only
// posts apply_graph_changes, so a graph report updates the tree only after the current event has
// been handled.
Outliner::Outliner(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
                   const wxSize& size, long style)
    : SideWindow(parent, application, title, position, size, style),
      tree_items(*this, _("Scene").ToStdWstring()),
      graph_changes([this] { CallAfter(&Outliner::apply_graph_changes); })
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    tree = new wxDataViewTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxDV_MULTIPLE | wxDV_NO_HEADER | wxDV_ROW_LINES);
    auto* store = new outliner_store_t;
    tree->AssociateModel(store);
    // The store starts with one reference and AssociateModel adds another; DecRef leaves the
    // control as its only owner, so the store is freed with the control.
    store->DecRef();
    // The default column is replaced by one with an editable icon-and-text renderer. Editing a
    // name in place raises the value-changed event that OnItemValueChanged turns into a rename.
    tree->ClearColumns();
    tree->AppendColumn(new wxDataViewColumn(wxString(), new wxDataViewIconTextRenderer("wxDataViewIconText", wxDATAVIEW_CELL_EDITABLE),
                                            0, wxCOL_WIDTH_DEFAULT, wxALIGN_LEFT, 0));
    sizer->Add(tree, 1, wxEXPAND | wxALL, 5);
    load_icons();

    tree->Bind(wxEVT_DATAVIEW_ITEM_EXPANDING, &Outliner::OnItemExpanding, this);
    tree->Bind(wxEVT_DATAVIEW_ITEM_EXPANDED, &Outliner::OnItemExpanded, this);
    tree->Bind(wxEVT_DATAVIEW_ITEM_COLLAPSED, &Outliner::OnItemCollapsed, this);
    tree->Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &Outliner::OnItemValueChanged, this);
    tree->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &Outliner::OnSelectionChanged, this);
    tree->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &Outliner::OnContextMenu, this);

    update_controls();
    Layout();
}

Outliner::~Outliner()
{
    // No report of the graph may queue a call to this window any more.
    graph_changes.watch(nullptr);
}

void Outliner::load_icons()
{
    // Each icon is loaded at 64 by 64 in the colour for this background and shrunk to 16 by 16.
    // Its position in outliner_icon_names becomes the image index that items use.
    const wxColour colour = outliner_icon_colour(tree->GetBackgroundColour());
    wxVector<wxBitmapBundle> images;
    for (const char* name : outliner_icon_names) {
        wxBitmap bitmap;
        load_icon_bitmap_rescaled(this, bitmap, name, wxSize(64, 64), colour, wxSize(16, 16));
        images.push_back(wxBitmapBundle(bitmap));
    }
    tree->SetImages(images);
}

// ---- Refreshes

void Outliner::update_controls()
{
    if (graph_changes.graph() != application->scene_graph)
        graph_changes.watch(application->scene_graph);
    // The taken changes are dropped because the rebuild already includes them; apply_graph_changes
    // would otherwise replay them onto the new tree.
    graph_changes.take(); // the rebuild reads the graph as it is now
    tree_items.rebuild(application->scene_graph, application->selection);
}

void Outliner::update_data()
{
    if (shows_current_document())
        tree_items.sync(application->selection);
}

void Outliner::apply_graph_changes()
{
    // Changes gathered for a replaced graph are never applied, because the rebuild inside
    // shows_current_document takes the queue instead.
    if (shows_current_document())
        tree_items.apply_changes(graph_changes.take(), application->selection);
}

bool Outliner::shows_current_document()
{
    // Both the tree and the watch must refer to the current graph. Otherwise the window re-watches
    // and rebuilds, and the caller learns that its event or changes concern items that are gone.
    if (tree_items.graph() == application->scene_graph && graph_changes.graph() == application->scene_graph)
        return true;
    update_controls();
    return false;
}

// ---- The view

outliner_item_t Outliner::insert_item(outliner_item_t parent, std::size_t index, const std::wstring& text, int image,
                                      bool container, const scenix::path_node_ptr& place)
{
    const wxDataViewItem under = item_of(parent);
    auto* data = place ? new OutlinerData(place) : nullptr;
    const std::size_t count = std::size_t(tree->GetChildCount(under));
    wxDataViewItem made;
    // With 3 children, an index of 3 or more appends. Index 1 inserts before the present child 1,
    // so the new item becomes child 1. Containers use the same image open and closed.
    if (index >= count)
        made = container ? tree->AppendContainer(under, text, image, image, data) : tree->AppendItem(under, text, image, data);
    else // the store puts the new item in front of the one it is given
        made = container ? tree->InsertContainer(under, tree->GetNthChild(under, unsigned(index)), text, image, image, data)
                         : tree->InsertItem(under, tree->GetNthChild(under, unsigned(index)), text, image, data);
    return made.GetID();
}

void Outliner::delete_item(outliner_item_t item) { tree->DeleteItem(item_of(item)); }
void Outliner::delete_children(outliner_item_t item) { tree->DeleteChildren(item_of(item)); }
void Outliner::delete_all() { tree->DeleteAllItems(); }
std::wstring Outliner::text(outliner_item_t item) const { return tree->GetItemText(item_of(item)).ToStdWstring(); }
void Outliner::set_text(outliner_item_t item, const std::wstring& text) { tree->SetItemText(item_of(item), text); }
void Outliner::expand(outliner_item_t item) { tree->Expand(item_of(item)); }
void Outliner::freeze() { tree->Freeze(); }
void Outliner::thaw() { tree->Thaw(); }

void Outliner::select(const std::vector<outliner_item_t>& items)
{
    wxDataViewItemArray selection;
    for (outliner_item_t item : items)
        selection.push_back(item_of(item));
    tree->SetSelections(selection);
}

// ---- Tree events

void Outliner::OnItemExpanding(wxDataViewEvent& event)
{
    event.Skip();
    // The control asks before it expands a container that has no children yet: they are
    // read here, so that it has something to expand. Should it have given up on the empty
    // container already, it is expanded onto them once the event is done.
    const wxDataViewItem item = event.GetItem();
    // The deferred call first checks that the item still exists, since a rebuild or applied change
    // may delete it before the call runs. It expands the item only if the control has not already
    // done so.
    if (tree_items.expand(item.GetID(), application->selection))
        CallAfter([this, item] {
            if (tree_items.find(item.GetID()) && !tree->IsExpanded(item))
                tree->Expand(item);
        });
}

void Outliner::OnItemExpanded(wxDataViewEvent& event)
{
    event.Skip();
    tree_items.expand(event.GetItem().GetID(), application->selection);
}

void Outliner::OnItemCollapsed(wxDataViewEvent& event)
{
    event.Skip();
    tree_items.collapse(event.GetItem().GetID());
}

void Outliner::OnItemValueChanged(wxDataViewEvent& event)
{
    event.Skip();
    // The tree's own text updates (a name shown again) are no renames.
    if (tree_items.updating() || !shows_current_document())
        return;
    const wxDataViewItem item = event.GetItem();
    // Yields the item's path node and the new name, or nothing when the edit stands for no rename;
    // no command is made in that case.
    const auto rename = tree_items.rename_of(item.GetID(), tree->GetItemText(item).ToStdWstring());
    if (!rename)
        return;
    const auto& [place, name] = *rename;
    const auto& graph = application->scene_graph;
    const scenix::map_ptr before = place->get_local_params();
    // The after map is the node's current local params, or an empty map when it has none, merged
    // with the new name. The before map goes into the command unchanged.
    const scenix::map_ptr after =
        graph->create_map(scenix::merge(before ? before->get() : scenix::any_map{}, scenix::any_map{{sp::_name_, name}}));
    // One node-params command wrapped in a multi-command that carries rename_flags for the main
    // window's hook; run_command both executes and records it.
    run_command(create_multi_command(
        application, {scenix::create_node_params_command(graph, scenix::node_params_command_node, place, before, after)},
        rename_flags));
}

void Outliner::OnSelectionChanged(wxDataViewEvent& event)
{
    event.Skip();
    // updating is true while tree_items is changing the control, so its own changes are not sent
    // back as user choices.
    if (tree_items.updating() || !shows_current_document())
        return;
    wxDataViewItemArray selected;
    tree->GetSelections(selected);
    std::vector<outliner_item_t> items;
    for (const wxDataViewItem& item : selected)
        items.push_back(item.GetID());
    const scenix::path_node_set_t chosen = tree_items.selection_of(items);
    if (chosen == application->selection)
        return;
    // The inner selection command gets no flags; the refresh flags travel on the multi-command
    // around it.
    run_command(create_multi_command(application, {create_selection_command(application, application->selection, chosen, 0)},
                                     selection_flags));
}

void Outliner::OnContextMenu(wxDataViewEvent& event)
{
    event.Skip();
    const menu_ids_t& ids = menu_ids();
    wxMenu menu;
    menu.Append(ids.save_assets, _("Save Selected Assets"), _("Save the selected assets to the User Library"));
    menu.AppendSeparator();
    menu.Append(ids.delete_assets, _("Delete Selected Assets"), _("Delete the selected assets from the scene"));
    menu.AppendSeparator();
    menu.Append(ids.group, _("Group"), _("Arrange selected assets into one group."));
    menu.Append(ids.ungroup, _("Ungroup"), _("Explode a group of assets into separate assets"));
    // The entries act on the selection, not on the item under the mouse.
    const int chosen = show_popup_menu(*tree, menu, wxDefaultPosition);
    wxCommandEvent choice(wxEVT_MENU, chosen);
    if (chosen == ids.save_assets)
        OnSaveAssets(choice);
    else if (chosen == ids.delete_assets)
        OnDeleteAssets(choice);
    else if (chosen == ids.group)
        OnGroup(choice);
    else if (chosen == ids.ungroup)
        OnUngroup(choice);
}

void Outliner::OnSaveAssets(wxCommandEvent&) { post_main_command(command_id::save_assets); }
void Outliner::OnDeleteAssets(wxCommandEvent&) { post_main_command(command_id::delete_selection); }
void Outliner::OnGroup(wxCommandEvent&) { post_main_command(command_id::group); }
void Outliner::OnUngroup(wxCommandEvent&) { post_main_command(command_id::ungroup); }

void Outliner::post_main_command(int id)
{
    // Handled by the main window once the menu has closed, with its own checks and messages.
    if (wxWindow* main = GetParent())
        main->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, id));
}

void Outliner::run_command(const plexo::iptr<command::i_command_t>& command)
{
    // With no editor host above the parent, the command is neither executed nor recorded.
    if (editor_host_t* host = find_editor_host(GetParent()))
        host->execute_and_record_command(command);
}

} // namespace app
