#include "app/core/outliner/graph_change_queue.h"

#include <mutex>
#include <utility>

namespace app {

// What the graph's callback reaches: it may run after the queue stopped watching (the
// graph copies its callbacks before it calls them), so it holds this, not the queue.
struct graph_change_queue_t::shared_t {
    std::mutex mutex;
    bool watching = true;
    bool scheduled = false;
    std::vector<graph_change_t> pending;
    std::function<void()> schedule;
};

graph_change_queue_t::graph_change_queue_t(std::function<void()> schedule) : m_schedule(std::move(schedule)) {}

graph_change_queue_t::~graph_change_queue_t()
{
    stop();
}

void graph_change_queue_t::stop()
{
    if (m_shared) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->watching = false;
        m_shared->pending.clear();
    }
    if (m_graph && m_callback >= 0)
        m_graph->unregister_path_node_callback(m_callback);
    m_shared.reset();
    m_graph = nullptr;
    m_callback = -1;
}

void graph_change_queue_t::watch(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    stop();
    if (!graph)
        return;
    auto shared = std::make_shared<shared_t>();
    shared->schedule = m_schedule;
    m_callback = graph->register_path_node_callback([shared](scenix::PathNodeCallbackType type, const scenix::path_node_set_t& nodes) {
        // Moves are many and frequent (a gizmo drag) and change nothing the tree shows; a
        // parent's children list changing is reported by the additions and removals too.
        if (type != scenix::path_nodes_added && type != scenix::path_nodes_removed && type != scenix::params_changed)
            return;
        bool schedule = false;
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->watching)
                return;
            shared->pending.push_back({type, nodes});
            schedule = !std::exchange(shared->scheduled, true);
        }
        if (schedule && shared->schedule)
            shared->schedule();
    });
    m_shared = std::move(shared);
    m_graph = graph;
}

std::vector<graph_change_t> graph_change_queue_t::take()
{
    if (!m_shared)
        return {};
    std::lock_guard lock(m_shared->mutex);
    m_shared->scheduled = false;
    return std::exchange(m_shared->pending, {});
}

} // namespace app
