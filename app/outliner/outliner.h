#pragma once

// The outliner: the scene graph as a tree in a tool window beside the main window, hidden
// until the main window shows it. The tree's logic (outliner_tree_t) decides the items;
// this window shows them in a data-view tree and turns the user's renames, selections and
// context-menu choices into the main window's commands. It never edits the document
// itself: the main window's after-command hook calls update_controls and update_data back.

#include "app/core/outliner/graph_change_queue.h"
#include "app/core/outliner/outliner_tree.h"
#include "app/ui/side_window.h"

#include "scenix/path_node.h"

#include "undo/interfaces.h"

#include <wx/clntdata.h>
#include <wx/colour.h>

#include <memory>

class wxDataViewEvent;
class wxDataViewTreeCtrl;

namespace app {

// The client data of every item but a root without a path node: the path node it shows.
class OutlinerData : public wxClientData {
public:
    explicit OutlinerData(scenix::path_node_ptr path_node) : path_node(std::move(path_node)) {}
    scenix::path_node_ptr path_node;
};

// The icons' colour on a tree of this background: light grey on a dark one (the mean of
// red, green and blue below 100), dark grey otherwise.
wxColour outliner_icon_colour(const wxColour& background);

class Outliner : public SideWindow, private outliner_view_t {
public:
    Outliner(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
             const wxSize& size, long style);
    ~Outliner() override;

    // Rebuilds the tree from the document's graph (also when the document was replaced).
    void update_controls();
    // Item texts and the tree's selection brought up to the graph and the selection.
    void update_data();
    // The graph's changes since the last call, shown in one frozen update (queued by the
    // graph's report, so after the command that made them).
    void apply_graph_changes();

    static bool compare_items(const scenix::path_node_ptr& a, const scenix::path_node_ptr& b)
    {
        return compare_outliner_items(a, b);
    }

    const outliner_tree_t& items() const { return tree_items; }
    bool updating() const { return tree_items.updating(); }

    wxDataViewTreeCtrl* tree = nullptr;

    // Tree events.
    void OnItemExpanding(wxDataViewEvent& event);
    void OnItemExpanded(wxDataViewEvent& event);
    void OnItemCollapsed(wxDataViewEvent& event);
    void OnItemValueChanged(wxDataViewEvent& event);
    void OnSelectionChanged(wxDataViewEvent& event);
    void OnContextMenu(wxDataViewEvent& event);
    // Context-menu entries: each posts the main window's command of that name.
    void OnSaveAssets(wxCommandEvent& event);
    void OnDeleteAssets(wxCommandEvent& event);
    void OnGroup(wxCommandEvent& event);
    void OnUngroup(wxCommandEvent& event);

    // The context menu's entry ids, the same for the whole run.
    struct menu_ids_t {
        int save_assets, delete_assets, group, ungroup;
    };
    static const menu_ids_t& menu_ids();

private:
    // outliner_view_t over the tree control.
    outliner_item_t insert_item(outliner_item_t parent, std::size_t index, const std::wstring& text, int image, bool container,
                                const scenix::path_node_ptr& place) override;
    void delete_item(outliner_item_t item) override;
    void delete_children(outliner_item_t item) override;
    void delete_all() override;
    std::wstring text(outliner_item_t item) const override;
    void set_text(outliner_item_t item, const std::wstring& text) override;
    void select(const std::vector<outliner_item_t>& items) override;
    void expand(outliner_item_t item) override;
    void freeze() override;
    void thaw() override;

    void load_icons();
    // False after rebuilding for a document that replaced the one the tree showed: the
    // event then concerned items that are gone.
    bool shows_current_document();
    void post_main_command(int id);
    void run_command(const plexo::iptr<command::i_command_t>& command);

    outliner_tree_t tree_items;
    graph_change_queue_t graph_changes;
};

} // namespace app
