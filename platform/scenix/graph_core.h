#pragma once

// The shared state of one scene graph. The graph component owns it; path nodes refer to
// it weakly (for the evaluation time, their ancestors and change notices). Internal.

#include "scenix/scenix.h"

#include <atomic>
#include <map>
#include <shared_mutex>

namespace scenix::detail {

class graph_core_t : public std::enable_shared_from_this<graph_core_t> {
public:
    graph_core_t();

    std::shared_ptr<const path_index_t> index() const;
    float time() const { return m_time.load(std::memory_order_relaxed); }
    void set_time(float t) { m_time.store(t, std::memory_order_relaxed); }

    void reset();
    void add(const path_node_set_t& nodes);
    void remove(const path_node_set_t& nodes);
    bool contains(const path_node_t& node) const;

    map_ptr params() const;
    void set_params(map_ptr params);
    path_t camera_path() const;
    void set_camera_path(const path_t& path);

    int add_callback(path_node_callback_t callback);
    int add_callback(scenix_callback_t callback);
    void remove_path_node_callback(int id);
    void remove_scenix_callback(int id);

    // Called by path nodes after an edit (nothing happens for nodes outside the graph).
    void notify_transform(const path_node_t& node);
    void notify_params(const path_node_t& node);

    std::filesystem::path base_folder() const;
    void set_base_folder(std::filesystem::path folder);
    std::vector<std::filesystem::path> search_folders() const;
    void set_search_folders(std::vector<std::filesystem::path> folders);

private:
    void fire(PathNodeCallbackType type, const path_node_set_t& nodes) const;
    void fire(ScenixCallbackType type) const;
    path_node_ptr shared_of(const path_node_t& node) const;

    mutable std::shared_mutex m_mutex;
    std::shared_ptr<const path_index_t> m_index;
    map_ptr m_params;
    path_t m_camera_path;
    std::map<int, path_node_callback_t> m_path_node_callbacks;
    std::map<int, scenix_callback_t> m_scenix_callbacks;
    int m_next_callback_id = 1;
    std::filesystem::path m_base_folder;
    std::vector<std::filesystem::path> m_search_folders;
    std::atomic<float> m_time{0.f};
};

} // namespace scenix::detail
