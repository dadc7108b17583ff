/*
 * Implements the scene graph in two layers. detail::graph_core_t holds the shared state (the
 * path-node index, graph parameters, current camera path, callback tables and folders) behind a
 * reader-writer lock, replaces the index as a whole on each add or remove, and fires callbacks
 * only after releasing the lock. scenix_t is the component callers use: it forwards edits to the
 * core, makes path nodes bound to it weakly, resolves relative file paths, and saves and loads the
 * graph, keeping the reading serializer's asset manager for the after-read step.
 */
#include "scenix/scenix.h"

#include "component.h"
#include "graph_core.h"
#include "graph_io.h"
#include "scenix/object_factory.h"
#include "scenix/interning.h"
#include "scenix/params.h"
#include "scenix/scenix_serializer.h"

#include <mutex>
#include <stdexcept>

namespace scenix {

namespace detail {

// Starting with an empty index and an interned empty map means index() and params() never return
// null.
graph_core_t::graph_core_t() : m_index(std::make_shared<path_index_t>()), m_params(intern_map(any_map{})) {}

std::shared_ptr<const path_index_t> graph_core_t::index() const
{
    std::shared_lock lock(m_mutex);
    // The shared pointer is a snapshot: a caller keeps reading this index even after an edit
    // installs a new one.
    return m_index;
}

void graph_core_t::reset()
{
    std::unique_lock lock(m_mutex);
    m_index = std::make_shared<path_index_t>();
    m_params = intern_map(any_map{});
    // Callbacks, folders and the evaluation time are left as they are; only the graph content and
    // camera are cleared.
    m_camera_path.clear();
}

bool graph_core_t::contains(const path_node_t& node) const
{
    const auto found = index()->find(node.get_path());
    return found.get() == &node;
}

path_node_ptr graph_core_t::shared_of(const path_node_t& node) const
{
    auto found = index()->find(node.get_path());
    return found.get() == &node ? found : nullptr;
}

void graph_core_t::add(const path_node_set_t& nodes)
{
    if (nodes.empty())
        return;
    path_node_set_t children;
    {
        std::unique_lock lock(m_mutex);
        std::set<path_t> batch;
        // Every check runs before anything changes, so an invalid_argument leaves the index as it
        // was; duplicates are caught both against the index and within the batch.
        for (const auto& n : nodes) {
            if (!n || n->m_graph.lock().get() != this)
                throw std::invalid_argument("path node of another scene graph");
            if (m_index->find(n->get_path()) || !batch.insert(n->get_path()).second)
                throw std::invalid_argument("path already in the scene graph: " + to_string(n->get_path()));
        }
        std::vector<path_node_ptr> all(m_index->begin(), m_index->end());
        all.insert(all.end(), nodes.begin(), nodes.end());
        for (const auto& n : nodes) {
            const path_t parent = parent_path(n->get_path());
            // Only new children of places already in the graph are reported as children changes;
            // with {a} present, adding {a,b} and {a,b,c} reports just {a,b}, since {a,b,c}'s
            // parent arrives in the same batch.
            if (!n->get_path().empty() && m_index->find(parent) && !batch.count(parent))
                children.insert(n);
        }
        m_index = std::make_shared<path_index_t>(std::move(all));
    }
    // Callbacks run after the lock is released, so they may read or edit the graph; a callback
    // therefore sees the index already replaced.
    fire(path_nodes_added, nodes);
    if (!children.empty())
        fire(children_changed, children);
}

void graph_core_t::remove(const path_node_set_t& nodes)
{
    path_node_set_t removed, children;
    {
        std::unique_lock lock(m_mutex);
        for (const auto& n : nodes) {
            // Nulls and path nodes that are not in the index by identity are ignored rather than
            // rejected.
            if (!n || m_index->find(n->get_path()) != n)
                continue;
            // Removing a place takes its whole subtree; collecting into a set removes overlaps
            // when both an ancestor and a descendant are given.
            for (const auto& d : m_index->subtree(n->get_path()))
                removed.insert(d);
        }
        if (removed.empty())
            return;
        std::vector<path_node_ptr> kept;
        kept.reserve(m_index->size() - removed.size());
        for (const auto& n : *m_index)
            if (!removed.count(n))
                kept.push_back(n);
        auto next = std::make_shared<path_index_t>(std::move(kept));
        for (const auto& n : removed)
            if (!n->get_path().empty() && next->find(parent_path(n->get_path())))
                children.insert(n);
        m_index = std::move(next);
    }
    fire(path_nodes_removed, removed);
    if (!children.empty())
        fire(children_changed, children);
}

map_ptr graph_core_t::params() const
{
    std::shared_lock lock(m_mutex);
    return m_params;
}

void graph_core_t::set_params(map_ptr params)
{
    params = params ? intern_map(params) : intern_map(any_map{});
    {
        std::unique_lock lock(m_mutex);
        m_params = std::move(params);
    }
    fire(scenix_params_changed);
}

path_t graph_core_t::camera_path() const
{
    std::shared_lock lock(m_mutex);
    return m_camera_path;
}

void graph_core_t::set_camera_path(const path_t& path)
{
    {
        std::unique_lock lock(m_mutex);
        m_camera_path = path;
    }
    fire(current_camera_changed);
}

int graph_core_t::add_callback(path_node_callback_t callback)
{
    std::unique_lock lock(m_mutex);
    // Both callback kinds draw ids from one counter, so an id is unique across the two tables.
    const int id = m_next_callback_id++;
    m_path_node_callbacks.emplace(id, std::move(callback));
    return id;
}

int graph_core_t::add_callback(scenix_callback_t callback)
{
    std::unique_lock lock(m_mutex);
    const int id = m_next_callback_id++;
    m_scenix_callbacks.emplace(id, std::move(callback));
    return id;
}

void graph_core_t::remove_path_node_callback(int id)
{
    std::unique_lock lock(m_mutex);
    m_path_node_callbacks.erase(id);
}

void graph_core_t::remove_scenix_callback(int id)
{
    std::unique_lock lock(m_mutex);
    m_scenix_callbacks.erase(id);
}

void graph_core_t::notify_transform(const path_node_t& node)
{
    if (!shared_of(node))
        return;
    const auto index = this->index();
    // Every path node in the subtree is reported, since each world matrix below the changed place
    // depends on it.
    const auto range = index->subtree(node.get_path());
    fire(transforms_changed, path_node_set_t(range.begin(), range.end()));
}

void graph_core_t::notify_params(const path_node_t& node)
{
    // Path nodes no longer in the graph, or replaced at their path, fire nothing.
    if (auto shared = shared_of(node))
        fire(params_changed, {std::move(shared)});
}

void graph_core_t::fire(PathNodeCallbackType type, const path_node_set_t& nodes) const
{
    std::map<int, path_node_callback_t> callbacks;
    {
        std::shared_lock lock(m_mutex);
        // The table is copied under the shared lock and called without it, so a callback may
        // register, unregister or edit the graph without deadlocking; one removed during the round
        // may still be called this time. Calls go in ascending id order.
        callbacks = m_path_node_callbacks;
    }
    for (const auto& [id, callback] : callbacks)
        callback(type, nodes);
}

void graph_core_t::fire(ScenixCallbackType type) const
{
    std::map<int, scenix_callback_t> callbacks;
    {
        std::shared_lock lock(m_mutex);
        callbacks = m_scenix_callbacks;
    }
    for (const auto& [id, callback] : callbacks)
        callback(type);
}

std::filesystem::path graph_core_t::base_folder() const
{
    std::shared_lock lock(m_mutex);
    return m_base_folder;
}

void graph_core_t::set_base_folder(std::filesystem::path folder)
{
    std::unique_lock lock(m_mutex);
    m_base_folder = std::move(folder);
}

std::vector<std::filesystem::path> graph_core_t::search_folders() const
{
    std::shared_lock lock(m_mutex);
    return m_search_folders;
}

void graph_core_t::set_search_folders(std::vector<std::filesystem::path> folders)
{
    std::unique_lock lock(m_mutex);
    m_search_folders = std::move(folders);
}

} // namespace detail

namespace {

std::filesystem::path text_path(const boost::any& value)
{
    // The text is taken as UTF-8 bytes; a value of any other type gives an empty path.
    if (const auto* u = boost::any_cast<plexo::ustring>(&value))
        return std::filesystem::path(std::u8string(u->string().begin(), u->string().end()));
    if (const auto* s = boost::any_cast<std::string>(&value))
        return std::filesystem::path(std::u8string(s->begin(), s->end()));
    return {};
}

std::filesystem::path file_path_of(const map_ptr& params)
{
    if (!params)
        return {};
    const auto it = params->get().find(params::_file_path_);
    return it == params->get().end() ? std::filesystem::path() : text_path(it->second);
}

bool file_exists(const std::filesystem::path& p)
{
    std::error_code ec;
    // The error_code overload turns file-system errors into false instead of an exception.
    return std::filesystem::exists(p, ec);
}

class scenix_t final : public detail::component_t<i_scenix_t, i_scenix_compute_t, plexo::i_serializable_t> {
public:
    scenix_t() : m_core(std::make_shared<detail::graph_core_t>()) {}

    void init() override { m_core->reset(); }

    std::shared_ptr<const path_index_t> get_path_nodes() const override { return m_core->index(); }
    path_t get_root_path() const override { return {}; }

    map_ptr make_params(any_map values) const override { return intern_map(std::move(values)); }
    map_ptr merge_params(const map_ptr& a, const map_ptr& b) const override
    {
        return intern_map(merge(a ? a->get() : any_map{}, b ? b->get() : any_map{}));
    }
    map_ptr get_params() const override { return m_core->params(); }
    void set_params(map_ptr params) override { m_core->set_params(std::move(params)); }

    path_node_ptr make_path_node(const path_t& path, const plexo::iptr<i_node_t>& node) const override
    {
        // A fresh place starts from the node's own values: empty local maps, no transform
        // parameters of its own (a transform node's matrix is the node's). Only a
        // transform node without a name of its own is named after its path.
        any_map local;
        const map_ptr own = node ? node->get_params() : nullptr;
        // For path {a, lamp} a transform node without its own _name_ gets the local name "lamp";
        // the root path and other node kinds get no name.
        if (plexo::iptr<i_transform_t>::query(node, iid_transform) && !path.empty() && !(own && own->get().count(params::_name_)))
            local.emplace(params::_name_, path.back().string());
        return make_path_node(path, node, intern_map(std::move(local)), nullptr, nullptr);
    }

    path_node_ptr make_path_node(const path_t& path, const plexo::iptr<i_node_t>& node, map_ptr node_params, map_ptr transform_params,
                                 map_ptr material_params) const override
    {
        return std::make_shared<path_node_t>(m_core, path, node, std::move(node_params), std::move(transform_params), std::move(material_params));
    }

    void add_path_nodes(const path_node_set_t& nodes) override { m_core->add(nodes); }
    void remove_path_nodes(const path_node_set_t& nodes) override { m_core->remove(nodes); }

    path_t make_unique_child_path(const path_t& parent, const plexo::ustring& name) const override
    {
        const auto index = m_core->index();
        path_t path = child_path(parent, name);
        // Suffixes count up from 1 against one index snapshot: with "box" and "box-1" taken, the
        // result ends in "box-2".
        for (int n = 1; index->find(path); ++n)
            path.back() = plexo::ustring(name.string() + "-" + std::to_string(n));
        return path;
    }

    path_t get_current_camera_path() const override { return m_core->camera_path(); }
    void set_current_camera_path(const path_t& path) override { m_core->set_camera_path(path); }

    int register_path_node_callback(path_node_callback_t callback) override { return m_core->add_callback(std::move(callback)); }
    void unregister_path_node_callback(int id) override { m_core->remove_path_node_callback(id); }
    int register_scenix_callback(scenix_callback_t callback) override { return m_core->add_callback(std::move(callback)); }
    void unregister_scenix_callback(int id) override { m_core->remove_scenix_callback(id); }

    std::filesystem::path get_base_folder() const override { return m_core->base_folder(); }
    void set_base_folder(const std::filesystem::path& folder) override { m_core->set_base_folder(folder); }
    void set_search_folders(std::vector<std::filesystem::path> folders) override { m_core->set_search_folders(std::move(folders)); }
    void set_base_folders(const std::set<std::filesystem::path>& folders) override
    {
        // The set's sorted order becomes the search order; get_base_folders reads the list back as
        // a set, dropping duplicates and order.
        m_core->set_search_folders(std::vector<std::filesystem::path>(folders.begin(), folders.end()));
    }
    std::set<std::filesystem::path> get_base_folders() const override
    {
        const auto folders = m_core->search_folders();
        return {folders.begin(), folders.end()};
    }

    std::filesystem::path resolve_path(const std::filesystem::path& file, const plexo::iptr<plexo::i_unknown_t>& owner) const override
    {
        // Empty and absolute paths are returned untouched, without checking that they exist.
        if (file.empty() || file.is_absolute())
            return file;
        std::vector<std::filesystem::path> folders;
        if (const auto asset_node = plexo::iptr<i_asset_node_t>::query(owner, iid_asset_node))
            if (const auto asset = asset_node->get_asset())
                if (const auto source = file_path_of(asset->get_asset_params()); !source.empty())
                    folders.push_back(source.parent_path());
        const auto base = m_core->base_folder();
        folders.push_back(base);
        for (auto& f : m_core->search_folders())
            folders.push_back(std::move(f));
        // Candidates are tried in order: the folder of the owner's asset source file, then the
        // base folder, then the search folders; the first that exists wins. With an empty base
        // folder the candidate is the file itself, checked against the current directory.
        for (const auto& folder : folders)
            if (const auto candidate = folder / file; file_exists(candidate))
                return candidate.lexically_normal();
        // When no candidate exists the base-folder form is returned anyway, so callers get a path
        // even for a missing file.
        return (base / file).lexically_normal();
    }

    std::filesystem::path find_resource(const std::filesystem::path& file, const plexo::iptr<plexo::i_unknown_t>& owner) const override
    {
        return resolve_path(file, owner);
    }

    std::filesystem::path make_resource_path(const std::filesystem::path& file) const override
    {
        const auto base = m_core->base_folder();
        if (base.empty() || base_path(file, {base}).empty())
            return file;
        // For base "/p", "/p/textures/wood.jpg" becomes "textures/wood.jpg"; a file outside the
        // base or an empty base leaves the path as given.
        return file.lexically_normal().lexically_relative(base.lexically_normal());
    }

    std::vector<plexo::iptr<i_asset_t>> get_assets() const override
    {
        std::vector<plexo::iptr<i_asset_t>> assets;
        // Assets are listed once each, in path order of their first place, even when an asset sits
        // at several places.
        for (const auto& n : *m_core->index())
            if (auto asset = plexo::iptr<i_asset_t>::query(n->get_node(), iid_asset))
                if (std::find(assets.begin(), assets.end(), asset) == assets.end())
                    assets.push_back(std::move(asset));
        return assets;
    }

    std::filesystem::path get_asset_path(const plexo::iptr<i_asset_t>& asset) const override
    {
        return asset ? file_path_of(asset->get_asset_params()) : std::filesystem::path();
    }

    void prepare_after_read() override { detail::resolve_references(*this, m_manager); }

    // Stream form (scenix/scenix_serializer.h). The asset manager of the reading
    // serializer stays for the after-read preparation.
    plexo::guid_t class_id() override { return clsid_scenix; }
    void save(plexo::i_serializer_t& out) override { detail::save_graph(*this, out); }
    void load(plexo::i_serializer_t& in) override
    {
        detail::load_graph(*this, in);
        // Kept so that prepare_after_read, called after load, resolves references with the reading
        // serializer's asset manager.
        m_manager = serializer_asset_manager(in);
    }

    // Evaluation.
    void begin(float open, float) override { m_core->set_time(open); }
    // Like begin, which keeps only its first argument, this just records the time in the core that
    // path nodes read for world matrices; end does nothing.
    void set_time(float time) override { m_core->set_time(time); }
    void end() override {}
    float get_time() const override { return m_core->time(); }

private:
    void* find_interface(const plexo::guid_t& iid) override
    {
        if (iid == iid_scenix)
            return as<i_scenix_t>();
        if (iid == iid_scenix_compute)
            return as<i_scenix_compute_t>();
        if (iid == plexo::iid_serializable)
            return as<plexo::i_serializable_t>();
        return nullptr;
    }

    std::shared_ptr<detail::graph_core_t> m_core;
    plexo::iptr<i_asset_manager_t> m_manager;
};

} // namespace

plexo::iptr<i_scenix_t> create_scenix() { return plexo::iptr<i_scenix_t>(new scenix_t); }

} // namespace scenix
