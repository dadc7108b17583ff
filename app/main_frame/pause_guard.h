#pragma once

// Keeps the renderer paused while a whole-document operation runs (an import, a save, an
// asset package) and lets it go on afterwards — only when it was running before: a
// renderer the user had paused stays paused. The guard ends normally or by an exception
// alike.

#include "render_api/i_renderer.h"

#include <functional>

namespace app {

class pause_guard {
public:
    // Remembers whether the renderer is paused, then pauses it. `after_resume` refreshes what
    // shows the renderer's state (the main window's render-mode menu and toolbar).
    pause_guard(vorta::i_renderer_t* renderer, std::function<void()> after_resume);
    ~pause_guard();
    pause_guard(const pause_guard&) = delete;
    pause_guard& operator=(const pause_guard&) = delete;

    bool was_paused() const { return paused_before; }

private:
    vorta::i_renderer_t* renderer;
    std::function<void()> after_resume;
    bool paused_before;
};

} // namespace app
