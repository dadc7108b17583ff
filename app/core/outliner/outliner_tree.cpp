/*
 * Keeps a mirror of the loaded part of the scene graph as outliner_node_t records, indexed both by
 * view item and by path, and drives the view from that mirror. Each public change runs inside
 * update_scope, so view events caused by the tree can be told apart from the user's. rebuild reads
 * the root and its children, and expand and collapse load or drop one level. apply_changes replays
 * removals and additions in order; then sync_all refreshes the text and selection of every loaded
 * item.
 */
#include "app/core/outliner/outliner_tree.h"

#include "app/core/text/utf8_text.h"

#include "scenix/lookup.h"

#include <algorithm>

namespace app {

// Marks the tree as updating and keeps the view frozen for the scope's duration.
class outliner_tree_t::update_scope {
public:
    // Scopes can nest: the counter keeps updating() true until the outermost scope ends.
    explicit update_scope(outliner_tree_t& tree) : m_tree(tree)
    {
        ++m_tree.m_updating;
        m_tree.m_view.freeze();
    }
    // Thaws before lowering the count, so events raised by the thaw still count as the tree's own.
    ~update_scope()
    {
        m_tree.m_view.thaw();
        --m_tree.m_updating;
    }
    update_scope(const update_scope&) = delete;
    update_scope& operator=(const update_scope&) = delete;

private:
    outliner_tree_t& m_tree;
};

outliner_tree_t::outliner_tree_t(outliner_view_t& view, std::wstring root_text) : m_view(view), m_root_text(std::move(root_text)) {}

void outliner_tree_t::rebuild(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_set_t& selection)
{
    update_scope scope(*this);
    ++m_rebuilds;
    m_view.delete_all();
    m_by_item.clear();
    m_by_path.clear();
    m_root.reset();
    m_graph = graph;
    // A null graph leaves an empty tree, but m_graph is still replaced, so selection_of then
    // returns nothing.
    if (!graph)
        return;
    const scenix::path_t root_path = graph->get_root_path();
    const scenix::path_node_ptr place = scenix::find_path_node(graph, root_path);
    // The empty root path stands for the whole scene even without a path node of its own.
    if (!place && !root_path.empty())
        return;
    // root_text is only the initial text. When the root has a path node, the sync below replaces
    // it with that node's name.
    m_root = std::make_unique<outliner_node_t>();
    m_root->path = root_path;
    m_root->place = place;
    m_root->container = true;
    m_root->item = m_view.insert_item(nullptr, 0, m_root_text, outliner_image_scene, true, place);
    m_by_item[m_root->item] = m_root.get();
    m_by_path[root_path] = m_root.get();
    // Loading before sync_all lets the selection reach the root's children. Expanding last shows
    // them.
    load(*m_root);
    sync_all(selection);
    m_view.expand(m_root->item);
}

bool outliner_tree_t::expand(outliner_item_t item, const scenix::path_node_set_t& selection)
{
    outliner_node_t* node = lookup(item);
    // Leaves and already-loaded items change nothing, so a repeated expand event does not add the
    // children twice.
    if (!node || node->loaded || !node->container)
        return false;
    update_scope scope(*this);
    load(*node);
    sync_all(selection);
    return true;
}

void outliner_tree_t::collapse(outliner_item_t item)
{
    outliner_node_t* node = lookup(item);
    if (!node || !node->loaded)
        return;
    // Dropping selected children changes the control's selection: that is the tree's own
    // doing, which must not become a change of the document's selection.
    update_scope scope(*this);
    // The view drops the child items first. forget then erases every descendant from both maps
    // before clear frees the records, so neither map keeps a dangling pointer.
    m_view.delete_children(node->item);
    for (auto& child : node->children)
        forget(*child);
    node->children.clear();
    node->loaded = false;
}

void outliner_tree_t::sync(const scenix::path_node_set_t& selection)
{
    update_scope scope(*this);
    sync_all(selection);
}

void outliner_tree_t::apply_changes(const std::vector<graph_change_t>& changes, const scenix::path_node_set_t& selection)
{
    // Without a root nothing is loaded, so the changes have nowhere to go; an empty batch leaves
    // the view untouched.
    if (changes.empty() || !m_root)
        return;
    update_scope scope(*this);
    for (const graph_change_t& change : changes) {
        if (change.type == scenix::path_nodes_removed)
            remove_placed(change.nodes);
        else if (change.type == scenix::path_nodes_added)
            add_placed(change.nodes);
        // A name change shows in the sync below; other changes do not concern the tree.
    }
    sync_all(selection);
}

scenix::path_node_set_t outliner_tree_t::selection_of(const std::vector<outliner_item_t>& items) const
{
    scenix::path_node_set_t out;
    if (!m_graph)
        return out;
    // Items the tree does not know are skipped. A known item adds the path nodes the graph finds
    // below its path, whether they are loaded in the tree or not.
    for (outliner_item_t item : items)
        if (const outliner_node_t* node = lookup(item))
            scenix::find_descendant_path_nodes(m_graph, node->path, false, {}, out);
    return out;
}

std::optional<std::pair<scenix::path_node_ptr, std::string>> outliner_tree_t::rename_of(outliner_item_t item,
                                                                                          const std::wstring& text) const
{
    const outliner_node_t* node = lookup(item);
    // Neither a root without a path node nor a path node already removed from the graph can be
    // renamed.
    if (!node || !node->place || !node->place->in_graph())
        return std::nullopt;
    std::string name = to_utf8(text);
    // Ending an edit without changing the text proposes no rename.
    if (name == outliner_name(node->place))
        return std::nullopt;
    return std::make_pair(node->place, std::move(name));
}

const outliner_node_t* outliner_tree_t::find(outliner_item_t item) const
{
    return lookup(item);
}

const outliner_node_t* outliner_tree_t::find(const scenix::path_t& path) const
{
    const auto it = m_by_path.find(path);
    return it == m_by_path.end() ? nullptr : it->second;
}

// ---- Private

void outliner_tree_t::load(outliner_node_t& node)
{
    // outliner_children is already sorted, so appending at the current child count keeps its
    // order.
    for (const scenix::path_node_ptr& child : outliner_children(m_graph, node.path))
        add_child(node, node.children.size(), child);
    node.loaded = true;
}

outliner_node_t& outliner_tree_t::add_child(outliner_node_t& parent, std::size_t index, const scenix::path_node_ptr& place)
{
    auto node = std::make_unique<outliner_node_t>();
    // The key is stored so that later insertions compare against it without rereading names. The
    // item text comes from the same name.
    node->path = place->get_path();
    node->place = place;
    node->key = outliner_sort_key(place);
    node->parent = &parent;
    const outliner_kind kind = outliner_kind_of(place);
    node->container = is_outliner_container(kind);
    node->item = m_view.insert_item(parent.item, index, outliner_text(node->key.name), outliner_image_of(kind),
                                    is_outliner_container(kind), place);
    m_by_item[node->item] = node.get();
    m_by_path[node->path] = node.get();
    return *parent.children.insert(parent.children.begin() + std::ptrdiff_t(index), std::move(node))->get();
}

void outliner_tree_t::forget(outliner_node_t& node)
{
    for (auto& child : node.children)
        forget(*child);
    m_by_item.erase(node.item);
    m_by_path.erase(node.path);
}

void outliner_tree_t::remove_child(outliner_node_t& node)
{
    outliner_node_t* parent = node.parent;
    // parent is non-null here because remove_placed never passes the root. The view removes the
    // whole subtree.
    m_view.delete_item(node.item);
    forget(node);
    auto& siblings = parent->children;
    // Erasing the unique_ptr frees node and all its descendants, so node must not be used after
    // this.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == &node; }));
}

void outliner_tree_t::remove_placed(const scenix::path_node_set_t& nodes)
{
    for (const scenix::path_node_ptr& place : nodes) {
        if (!place)
            continue;
        // Path nodes under unloaded items were never put in m_by_path, so their removal needs
        // nothing.
        const auto it = m_by_path.find(place->get_path());
        // Only the item of that very path node: another one may have taken the path since.
        if (it == m_by_path.end() || it->second->place != place || !it->second->parent)
            continue;
        remove_child(*it->second);
    }
}

void outliner_tree_t::add_placed(const scenix::path_node_set_t& nodes)
{
    // Parents before children: a parent added in the same batch is not loaded, so its
    // children wait for its expansion.
    std::vector<scenix::path_node_ptr> added(nodes.begin(), nodes.end());
    added.erase(std::remove(added.begin(), added.end(), nullptr), added.end());
    std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a->get_path() < b->get_path(); });
    for (const scenix::path_node_ptr& place : added) {
        const scenix::path_t& path = place->get_path();
        // Skips the empty root path, paths already shown (for example a duplicate report), and
        // path nodes that left the graph again before the batch was applied.
        if (path.empty() || m_by_path.count(path) || !place->in_graph())
            continue;
        const auto parent = m_by_path.find(scenix::parent_path(path));
        // A child under an unloaded parent is read later, when the parent is expanded.
        if (parent == m_by_path.end() || !parent->second->loaded)
            continue;
        if (!outliner_lists(place) || outliner_kind_of(place) == outliner_kind::none)
            continue;
        // In front of the first sibling that sorts after it. Siblings renamed since they were
        // read keep their places, so the list need not be sorted: no binary search.
        auto& siblings = parent->second->children;
        const outliner_sort_key_t key = outliner_sort_key(place);
        // New items go after existing siblings with equal keys. For example, with siblings keyed
        // (false,"a") and (false,"c"), a new (false,"b") goes in at index 1.
        const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return key < s->key; });
        add_child(*parent->second, std::size_t(at - siblings.begin()), place);
    }
}

void outliner_tree_t::sync_node(outliner_node_t& node, const scenix::path_node_set_t& selection,
                                std::vector<outliner_item_t>& selected)
{
    // A root without a path node keeps root_text and is never selected.
    if (node.place) {
        std::string name = outliner_name(node.place);
        const std::wstring text = outliner_text(name);
        if (m_view.text(node.item) != text)
            m_view.set_text(node.item, text);
        // The main flag keeps the value it had when read. Only the name part follows renames, and
        // items already shown are not moved.
        node.key = {node.key.main, std::move(name)};
        if (selection.count(node.place))
            selected.push_back(node.item);
    }
    for (auto& child : node.children)
        sync_node(*child, selection, selected);
}

void outliner_tree_t::sync_all(const scenix::path_node_set_t& selection)
{
    std::vector<outliner_item_t> selected;
    if (m_root)
        sync_node(*m_root, selection, selected);
    // Called even with an empty list: select replaces the selection, so a previous selection is
    // cleared.
    m_view.select(selected);
}

outliner_node_t* outliner_tree_t::lookup(outliner_item_t item) const
{
    if (!item)
        return nullptr;
    const auto it = m_by_item.find(item);
    return it == m_by_item.end() ? nullptr : it->second;
}

} // namespace app
