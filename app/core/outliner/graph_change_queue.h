#pragma once

// Collects what a scene graph reports about its path nodes (added, removed, parameters
// changed) for a window that shows them, and asks once per batch for the batch to be
// taken: the graph reports on its editing thread while a command runs, the window takes
// the batch on its own thread afterwards, so one command (or several run back to back)
// gives one update. Watches one graph at a time; a new graph drops what the old one
// reported.

#include "app/core/outliner/outliner_tree.h"

#include "scenix/scenix.h"

#include <functional>
#include <memory>
#include <vector>

namespace app {

class graph_change_queue_t {
public:
    // `schedule` runs (on the reporting thread) when a change arrives and none is waiting:
    // it should arrange for take() to be called later.
    explicit graph_change_queue_t(std::function<void()> schedule);
    ~graph_change_queue_t();
    graph_change_queue_t(const graph_change_queue_t&) = delete;
    graph_change_queue_t& operator=(const graph_change_queue_t&) = delete;

    // Stops watching the previous graph and watches `graph` (none when null).
    void watch(const plexo::iptr<scenix::i_scenix_t>& graph);
    const plexo::iptr<scenix::i_scenix_t>& graph() const { return m_graph; }
    // The changes since the last take, in the order they were reported.
    std::vector<graph_change_t> take();

private:
    struct shared_t;
    void stop();

    std::function<void()> m_schedule;
    std::shared_ptr<shared_t> m_shared;
    plexo::iptr<scenix::i_scenix_t> m_graph;
    int m_callback = -1;
};

} // namespace app
