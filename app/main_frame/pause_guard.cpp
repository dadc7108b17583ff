#include "app/main_frame/pause_guard.h"

#include "app/core/text/display_text.h"

#include <wx/log.h>

#include <exception>

namespace app {

pause_guard::pause_guard(vorta::i_renderer_t* renderer, std::function<void()> after_resume)
    : renderer(renderer), after_resume(std::move(after_resume)), paused_before(!renderer || renderer->is_paused())
{
    if (renderer)
        renderer->pause();
}

pause_guard::~pause_guard()
{
    if (paused_before)
        return;
    // A destructor may run while an exception unwinds: a renderer that cannot resume (one
    // still locked) is reported, not thrown.
    try {
        renderer->resume();
    } catch (const std::exception& e) {
        wxLogError("The renderer could not resume: %s", display_text(e.what()));
        return;
    }
    if (after_resume)
        after_resume();
}

} // namespace app
