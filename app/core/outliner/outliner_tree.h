#pragma once

// The outliner's tree without windows: which items exist, in which order, with which
// texts, and which are selected; and what the user's actions on them mean for the document
// (the path nodes a selection stands for, the name a text edit gives). A view (the tree
// control, or a test's record) shows the items: the tree calls it for every change, each
// batch between one freeze and one thaw.
//
// Children are read from the scene graph only for expanded items and dropped when an item
// collapses. Between rebuilds the loaded items follow the graph's own changes
// (apply_changes): items of removed path nodes go, added path nodes appear in order under
// loaded parents, names update.

#include "app/core/outliner/outliner_items.h"

#include "scenix/path.h"
#include "scenix/path_node.h"
#include "scenix/scenix.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace app {

// The view's handle of an item; null stands for the invisible top of the tree.
using outliner_item_t = void*;

struct outliner_view_t {
    virtual ~outliner_view_t() = default;

    // A new item under `parent` at `index` among its children (the child count: the end).
    virtual outliner_item_t insert_item(outliner_item_t parent, std::size_t index, const std::wstring& text, int image,
                                        bool container, const scenix::path_node_ptr& place) = 0;
    // Removes the item with everything below it.
    virtual void delete_item(outliner_item_t item) = 0;
    virtual void delete_children(outliner_item_t item) = 0;
    virtual void delete_all() = 0;
    virtual std::wstring text(outliner_item_t item) const = 0;
    virtual void set_text(outliner_item_t item, const std::wstring& text) = 0;
    // Replaces the selection.
    virtual void select(const std::vector<outliner_item_t>& items) = 0;
    virtual void expand(outliner_item_t item) = 0;
    virtual void freeze() = 0;
    virtual void thaw() = 0;
};

// One item as the tree keeps it.
struct outliner_node_t {
    outliner_item_t item = nullptr;
    scenix::path_t path;
    scenix::path_node_ptr place; // null only for a root path that has no path node
    outliner_sort_key_t key; // its place among its siblings, as of its last name
    bool container = false; // can be expanded
    bool loaded = false; // its children were read and are followed
    outliner_node_t* parent = nullptr;
    std::vector<std::unique_ptr<outliner_node_t>> children; // in the view's order
};

// A change the graph reported (see graph_change_queue_t).
struct graph_change_t {
    scenix::PathNodeCallbackType type;
    scenix::path_node_set_t nodes;
};

class outliner_tree_t {
public:
    // `root_text`: the root item's text while the root path has no path node of its own.
    outliner_tree_t(outliner_view_t& view, std::wstring root_text);
    outliner_tree_t(const outliner_tree_t&) = delete;
    outliner_tree_t& operator=(const outliner_tree_t&) = delete;

    // Drops every item and shows `graph` anew: the root item, expanded, with its children;
    // the items of selected path nodes selected. A root path that is not the empty path and
    // has no path node gives an empty tree.
    void rebuild(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_set_t& selection);
    // The user expanded `item`: reads its children unless they are loaded (then nothing
    // changes, the selection neither). True when it read them.
    bool expand(outliner_item_t item, const scenix::path_node_set_t& selection);
    // The user collapsed `item`: its children go, to be read again at the next expansion.
    void collapse(outliner_item_t item);
    // Texts of the loaded items brought up to the names, and exactly the loaded items of
    // selected path nodes selected.
    void sync(const scenix::path_node_set_t& selection);
    // Follows what the graph reported, in order, then syncs; one frozen update.
    void apply_changes(const std::vector<graph_change_t>& changes, const scenix::path_node_set_t& selection);

    // What selecting these items stands for: every path node at or below each item's path.
    scenix::path_node_set_t selection_of(const std::vector<outliner_item_t>& items) const;
    // The path node and new name a text edit of `item` asks for; none when the text is the
    // name already, or the item has no path node in the graph.
    std::optional<std::pair<scenix::path_node_ptr, std::string>> rename_of(outliner_item_t item, const std::wstring& text) const;

    // True while the tree itself changes the view's items, texts or selection: the view's
    // events then report the tree's own doing, not the user's.
    bool updating() const { return m_updating > 0; }
    const plexo::iptr<scenix::i_scenix_t>& graph() const { return m_graph; }
    const outliner_node_t* root() const { return m_root.get(); }
    const outliner_node_t* find(outliner_item_t item) const;
    const outliner_node_t* find(const scenix::path_t& path) const;
    std::size_t size() const { return m_by_item.size(); }
    std::size_t rebuild_count() const { return m_rebuilds; }

private:
    class update_scope;

    void load(outliner_node_t& node);
    outliner_node_t& add_child(outliner_node_t& parent, std::size_t index, const scenix::path_node_ptr& place);
    void remove_child(outliner_node_t& node);
    void forget(outliner_node_t& node);
    void add_placed(const scenix::path_node_set_t& nodes);
    void remove_placed(const scenix::path_node_set_t& nodes);
    void sync_node(outliner_node_t& node, const scenix::path_node_set_t& selection, std::vector<outliner_item_t>& selected);
    void sync_all(const scenix::path_node_set_t& selection);
    outliner_node_t* lookup(outliner_item_t item) const;

    outliner_view_t& m_view;
    std::wstring m_root_text;
    plexo::iptr<scenix::i_scenix_t> m_graph;
    std::unique_ptr<outliner_node_t> m_root;
    std::unordered_map<outliner_item_t, outliner_node_t*> m_by_item;
    std::map<scenix::path_t, outliner_node_t*> m_by_path;
    int m_updating = 0;
    std::size_t m_rebuilds = 0;
};

} // namespace app
