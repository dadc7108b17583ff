#pragma once

// One renderer lock held for a scope. The lock is given back exactly once: by the owner's
// own unlock (with a progress window, with or without resume), or, when the scope is left
// early by an exception, by the destructor without resume — a renderer left locked would
// refuse every later resume, and the document would never render again.

#include "render_api/i_renderer.h"

#include <functional>

namespace app {

class renderer_lock_t {
public:
    // Locks `renderer`; a null renderer holds nothing.
    explicit renderer_lock_t(vorta::i_renderer_t* renderer);
    ~renderer_lock_t();
    renderer_lock_t(const renderer_lock_t&) = delete;
    renderer_lock_t& operator=(const renderer_lock_t&) = delete;

    // Gives the lock back through `unlock` (which must unlock once). The guard holds nothing
    // afterwards, even when `unlock` throws: the renderer counted that unlock already or
    // cannot take it.
    void unlock_with(const std::function<void()>& unlock);
    void unlock(bool resume);
    // The lock stays taken for good: the renderer goes with the document being replaced.
    void keep();

    bool held() const { return renderer != nullptr; }

private:
    vorta::i_renderer_t* renderer;
};

} // namespace app
