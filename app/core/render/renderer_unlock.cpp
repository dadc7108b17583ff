/*
 * Gives back a renderer lock, optionally reporting the unlock's progress in a window created by
 * the given factory.
 */
#include "app/core/render/renderer_unlock.h"

#include "app/core/jobs/job_progress.h"
#include "app/core/text/display_text.h"

#include <wx/intl.h>

namespace app {

void unlock_renderer(vorta::i_renderer_t& renderer, bool show_progress, bool resume,
                     const unlock_progress_factory_t& open_progress)
{
    // Without a factory the unlock runs silently even when progress was requested.
    if (!show_progress || !open_progress) {
        renderer.unlock({}, resume);
        return;
    }
    // The window is held by unique_ptr, so it closes when the function returns and also when the
    // unlock throws.
    const std::unique_ptr<unlock_progress_t> window = open_progress(_("Updating"), _("Finishing..."));
    renderer.unlock(
        [&](float fraction, const std::string& text) { window->update(int(percent_of(fraction)), display_text(text)); },
        resume);
    // The final 100 "Done" is shown only when the unlock returned normally.
    window->update(100, _("Done"));
}

} // namespace app
