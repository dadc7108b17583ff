/*
 * Saves, loads and caches asset files. save builds a separate graph holding the chosen subtree at
 * asset_path(info), lets the thumbnail function fill the information map, then writes through
 * detail::write_asset_stream with texture_copier_t as the map filter. That filter copies file
 * textures beside the asset and keeps the paths of the copies. The file goes to a temporary beside
 * the target and is renamed in, and save_job_t records what undo must remove when anything throws.
 * load caches each file under its normalized path, recording the asset node's reference count;
 * notify drops entries whose count is back at that baseline.
 */
#include "scenix/asset_manager.h"

#include "asset_file_detail.h"
#include "component.h"
#include "graph_codec.h"
#include "scenix/asset_params.h"
#include "scenix/object_factory.h"
#include "scenix/params.h"
#include "temporary_file.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

namespace scenix {

const plexo::guid_t iid_asset_manager = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40102}");

namespace {

namespace fs = std::filesystem;

bool file_exists(const fs::path& p)
{
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    std::error_code ec;
    return fs::exists(p, ec);
}

fs::path normal(const fs::path& p)
{
    std::error_code ec;
    auto n = fs::weakly_canonical(p, ec);
    // weakly_canonical fails for some paths; the lexical form is then used, so a key is always
    // produced.
    return ec ? p.lexically_normal() : n;
}

// A file name made of the asset's name: no folder separators, no names that mean folders.
std::string file_stem_of(const std::string& name)
{
    std::string stem;
    // Separators, colons and NUL become '_': "a/b:c" gives "a_b_c".
    for (const char c : name)
        stem += (c == '/' || c == '\\' || c == ':' || c == '\0') ? '_' : c;
    if (stem.empty() || stem == "." || stem == "..")
        stem = "Asset";
    return stem;
}

// `folder`/`stem` + `extension`, or with "-1", "-2" ... when `taken` says so.
template <class Taken>
fs::path unique_file(const fs::path& folder, const std::string& stem, const std::string& extension, Taken taken)
{
    // With stem "Chair" and ".lxa" the candidates run Chair.lxa, Chair-1.lxa, Chair-2.lxa and so
    // on until `taken` returns false.
    fs::path candidate = folder / (stem + extension);
    for (int n = 1; taken(candidate); ++n)
        candidate = folder / (stem + "-" + std::to_string(n) + extension);
    return candidate;
}

long reference_count(i_node_t* node)
{
    // The add_ref and release pair leaves the count unchanged; the result is the value release
    // returns, taken as the current count.
    node->add_ref();
    return node->release();
}

// What one save created; undone unless the save completes.
struct save_job_t {
    // Files to delete on failure, and the copy-map keys this save added, which undo erases again.
    std::vector<fs::path> files;
    std::vector<fs::path> copied_sources; // keys added to the copy map
};

// Copies the file textures of an asset beside it and points the maps at the copies.
class texture_copier_t {
public:
    // `copies` and `job` are held by reference, so the copier must not outlive them; in save both
    // are locals or caller objects that do.
    texture_copier_t(const plexo::iptr<i_scenix_t>& graph, fs::path folder, texture_copy_map_t& copies, save_job_t& job)
        : m_graph(graph), m_folder(std::move(folder)), m_copies(copies), m_job(job)
    {
    }

    void operator()(any_map& map, const plexo::iptr<i_node_t>& owner) { walk(map, owner, 0); }

private:
    void walk(any_map& map, const plexo::iptr<i_node_t>& owner, int depth)
    {
        // depth > 0 skips the filtered map itself and rewrites only nested maps that name a file,
        // hold no `_data_`, and are not items of the owner's asset.
        if (depth > 0 && map.count(params::_file_path_) && !map.count(params::_data_) && !embedded(map, owner)) {
            rewrite(map.at(params::_file_path_), owner);
        }
        // Recursion enters nested maps and maps inside vectors of boost::any; values of other
        // types are left alone.
        for (auto& [key, value] : map) {
            if (auto* nested = boost::any_cast<any_map>(&value))
                walk(*nested, owner, depth + 1);
            else if (auto* list = boost::any_cast<std::vector<boost::any>>(&value))
                for (auto& v : *list)
                    if (auto* m = boost::any_cast<any_map>(&v))
                        walk(*m, owner, depth + 1);
        }
    }

    static bool embedded(const any_map& map, const plexo::iptr<i_node_t>& owner)
    {
        const auto it = map.find(params::_file_name_);
        if (it == map.end())
            return false;
        // Only an owner that answers iid_asset_node can have embedded items; `_file_name_` must
        // also be a ustring naming an item its asset finds.
        const auto asset_node = plexo::iptr<i_asset_node_t>::query(owner, iid_asset_node);
        const auto asset = asset_node ? asset_node->get_asset() : nullptr;
        const auto* name = boost::any_cast<plexo::ustring>(&it->second);
        return asset && name && asset->find_item(*name);
    }

    // The path is resolved against the owner. When it points at a regular file, that file is
    // copied and the copy's name is used; otherwise only the file name of the old path is kept,
    // with nothing copied. The value keeps its ustring or std::string type, so "tex/wood.png"
    // becomes "wood.png" or "wood-1.png".
    void rewrite(boost::any& value, const plexo::iptr<i_node_t>& owner)
    {
        const fs::path file = detail::text_path(value);
        if (file.empty())
            return;
        const fs::path source = m_graph->resolve_path(file, plexo::iptr<plexo::i_unknown_t>(owner));
        fs::path name = file.filename();
        if (file_exists(source) && fs::is_regular_file(source))
            name = copy_of(normal(source)).filename();
        const std::string text = name.string();
        if (boost::any_cast<plexo::ustring>(&value))
            value = plexo::ustring(text);
        else
            value = text;
    }

    fs::path copy_of(const fs::path& source)
    {
        // An earlier copy is reused only if it lies in this folder, because the copy map is shared
        // by every save of a job.
        if (const auto it = m_copies.left.find(source); it != m_copies.left.end() && it->second.parent_path() == m_folder)
            return it->second;
        const fs::path target = unique_file(m_folder, source.stem().string(), source.extension().string(),
                                            [&](const fs::path& p) { return file_exists(p) || m_copies.right.count(p); });
        fs::copy_file(source, target);
        m_job.files.push_back(target);
        // A bimap refuses an insert whose left key exists, so a source's copy in another folder is
        // erased first and replaced.
        m_copies.left.erase(source);
        m_copies.insert({source, target});
        m_job.copied_sources.push_back(source);
        return target;
    }

    plexo::iptr<i_scenix_t> m_graph;
    fs::path m_folder;
    texture_copy_map_t& m_copies;
    save_job_t& m_job;
};

class asset_manager_t final : public detail::component_t<i_asset_manager_t> {
public:
    asset_manager_t(plexo::iptr<plexo::i_object_factory_t> factory, std::set<fs::path> base, std::set<fs::path> library,
                    std::set<fs::path> assets)
        : m_factory(std::move(factory)), m_base(std::move(base)), m_library(std::move(library)), m_assets(std::move(assets))
    {
    }

    void save(const fs::path& folder, const plexo::iptr<i_scenix_t>& graph, const path_node_ptr& node, const std::string& name,
              const plexo::guid_t& id, bool overwrite, const thumbnail_function_t& thumbnail, std::set<fs::path>& files,
              texture_copy_map_t& copies) override
    {
        if (!graph || !node)
            throw std::invalid_argument("asset save: null graph or path node");
        // `_name_` holds std::string, which asset_path reads, so the graph's path and the written
        // information map agree.
        any_map info{{params::_name_, name}, {params::_id_, id.str()}};
        const auto asset_graph = make_asset_graph(graph, node, info);
        if (thumbnail)
            thumbnail(asset_graph, info);

        // Overwriting replaces an older file, never one this job wrote: two assets of one
        // name in one job get two files.
        const fs::path target = unique_file(folder, file_stem_of(name), ".lxa", [&](const fs::path& p) {
            // With `overwrite`, only names this job already wrote are avoided, so older files of
            // that name are replaced; without it, any existing file is avoided.
            return overwrite ? files.count(p) > 0 : file_exists(p);
        });
        // Taken before the rename: a file that is replaced is not recorded as created, so undo
        // never deletes an older asset.
        const bool replaces = file_exists(target);
        save_job_t job;
        // The temporary sits in the target's folder, so the rename leaves either the old file or
        // the complete new one there.
        const fs::path temporary = detail::temporary_beside(target);
        try {
            texture_copier_t copier(graph, folder, copies, job);
            {
                std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                if (!out)
                    throw std::runtime_error("cannot create " + temporary.string());
                // Recorded as soon as it is opened, so a failure while writing removes the partial
                // temporary.
                job.files.push_back(temporary);
                detail::write_asset_stream(out, info, asset_graph, asset_graph->get_path_nodes()->find(detail::asset_path(info)),
                                           std::ref(copier));
                // Closing flushes the buffer; checking the stream afterwards catches write errors
                // that appear only then.
                out.close();
                if (!out)
                    throw std::runtime_error("cannot write " + temporary.string());
            }
            fs::rename(temporary, target);
            // After the rename the temporary is gone; undo must not try to remove it by name.
            std::erase(job.files, temporary);
            if (!replaces)
                job.files.push_back(target);
        } catch (...) {
            undo(job, copies);
            throw;
        }
        // `files` grows only after the save completes, so a failed save leaves it unchanged.
        files.insert(job.files.begin(), job.files.end());
        // A cached load of the old contents would otherwise outlive the rewrite.
        drop_cached(target);
    }

    loaded_asset_t load(const fs::path& file) override
    {
        const fs::path key = normal(file);
        // The lock is held while reading, so concurrent loads of one file read it once and share
        // its graph and node.
        std::lock_guard lock(m_mutex);
        if (const auto it = m_cache.find(key); it != m_cache.end())
            return it->second.asset;
        try {
            std::ifstream in(key, std::ios::binary);
            // Failures return empty and are not cached, so the next load of that file tries again.
            if (!in)
                return {};
            loaded_asset_t loaded = read_asset_stream(in, key);
            loaded.graph->set_base_folders(m_base);
            auto& entry = m_cache.emplace(key, cached_t{std::move(loaded), 0}).first->second;
            // Measured before the entry is returned, so the baseline counts only the references
            // the cache and the asset's graph hold.
            entry.baseline = reference_count(entry.asset.node.get());
            return entry.asset;
        } catch (const std::exception&) {
            return {};
        }
    }

    any_map get_asset_params(const fs::path& file) override
    {
        try {
            std::ifstream in(file, std::ios::binary);
            return in ? read_asset_info(in) : any_map{};
        } catch (const std::exception&) {
            return {};
        }
    }

    fs::path make_reference(const fs::path& file) const override
    {
        const fs::path f = normal(file);
        for (const auto& folder : m_assets) {
            const fs::path base = normal(folder);
            // Asset folders are tried in std::set order; the first one holding the file wins.
            // Folder "/lib" and file "/lib/Chairs/Chair.lxa" give "Chairs/Chair.lxa".
            if (!base_path(f, {base}).empty())
                return f.lexically_relative(base);
        }
        return {};
    }

    fs::path resolve_reference(const fs::path& reference) const override
    {
        const fs::path r = reference.lexically_normal();
        // After normalization "a/../../x" becomes "../x" and is rejected, while "a/../b.lxa"
        // becomes "b.lxa" and is accepted.
        if (r.empty() || r.has_root_path() || *r.begin() == "..")
            return {};
        for (const auto& folder : m_assets)
            if (const fs::path candidate = folder / r; file_exists(candidate))
                return candidate;
        return {};
    }

    int notify() override
    {
        std::lock_guard lock(m_mutex);
        int dropped = 0;
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            // The cache's own holders (its entry and the asset's graph) are the baseline.
            if (reference_count(it->second.asset.node.get()) <= it->second.baseline) {
                // erase returns the next iterator, so the loop continues safely while removing
                // entries.
                it = m_cache.erase(it);
                ++dropped;
            } else {
                ++it;
            }
        }
        return dropped;
    }

    std::size_t cached_count() const override
    {
        std::lock_guard lock(m_mutex);
        return m_cache.size();
    }

private:
    struct cached_t {
        loaded_asset_t asset;
        long baseline;
    };

    void* find_interface(const plexo::guid_t& iid) override { return iid == iid_asset_manager ? as<i_asset_manager_t>() : nullptr; }

    plexo::iptr<i_scenix_t> new_graph() const
    {
        plexo::iptr<i_scenix_t> graph;
        // A null factory, a failed creation or a null result all fall back to the library's own
        // graph; init runs on either.
        if (!m_factory || !m_factory->create_instance(clsid_scenix, {}, iid_scenix, graph.out()) || !graph)
            graph = create_scenix();
        graph->init();
        return graph;
    }

    // The asset's own graph: its path node at { "asset", name } and its content below,
    // resolving file paths as the scene does.
    plexo::iptr<i_scenix_t> make_asset_graph(const plexo::iptr<i_scenix_t>& graph, const path_node_ptr& node, const any_map& info) const
    {
        auto asset_graph = new_graph();
        // Copying the base folders makes relative file paths resolve in the asset graph as they do
        // in the scene.
        asset_graph->set_base_folder(graph->get_base_folder());
        asset_graph->set_base_folders(graph->get_base_folders());
        const path_t top = detail::asset_path(info);
        path_node_set_t nodes;
        const auto index = graph->get_path_nodes();
        auto subtree = index->subtree(node->get_path());
        std::vector<path_node_ptr> members(subtree.begin(), subtree.end());
        if (members.empty())
            members.push_back(node);
        for (const auto& n : members) {
            path_t path = top;
            // The same re-rooting as the file writer: the node's own path is replaced by `top`,
            // and deeper names are kept.
            path.insert(path.end(), n->get_path().begin() + std::ptrdiff_t(node->get_path().size()), n->get_path().end());
            nodes.insert(asset_graph->make_path_node(path, n->get_node(), n->get_local_params(), n->get_transform_params(), n->get_local_material()));
        }
        // The whole set is added in one call, after every path node has been made.
        asset_graph->add_path_nodes(nodes);
        return asset_graph;
    }

    static void undo(const save_job_t& job, texture_copy_map_t& copies)
    {
        for (const auto& f : job.files) {
            // Each removal has its own error code, so one failure does not stop the others.
            std::error_code ec;
            fs::remove(f, ec);
        }
        for (const auto& source : job.copied_sources)
            copies.left.erase(source);
    }

    void drop_cached(const fs::path& file)
    {
        std::lock_guard lock(m_mutex);
        // Normalized like load's keys, so any spelling of the path finds the entry.
        m_cache.erase(normal(file));
    }

    plexo::iptr<plexo::i_object_factory_t> m_factory;
    std::set<fs::path> m_base, m_library, m_assets;
    mutable std::mutex m_mutex;
    // Guarded by m_mutex in load, notify, cached_count and drop_cached.
    std::map<fs::path, cached_t> m_cache;
};

} // namespace

plexo::iptr<i_asset_manager_t> create_asset_manager(const plexo::iptr<plexo::i_object_factory_t>& factory, const std::set<fs::path>& base_folders,
                                                    const std::set<fs::path>& library_folders, const std::set<fs::path>& asset_folders)
{
    return plexo::iptr<i_asset_manager_t>(new asset_manager_t(factory, base_folders, library_folders, asset_folders));
}

} // namespace scenix
