#pragma once

// Giving back a renderer lock, optionally with a progress window: the unlock that reaches
// zero preprocesses the scene on the calling thread, which can take a while.

#include "render_api/i_renderer.h"

#include <wx/string.h>

#include <functional>
#include <memory>

namespace app {

// A progress window that lives as long as the object: value 0 to 100 and a message.
struct unlock_progress_t {
    virtual ~unlock_progress_t() = default;
    virtual void update(int value, const wxString& message) = 0;
};
using unlock_progress_factory_t =
    std::function<std::unique_ptr<unlock_progress_t>(const wxString& title, const wxString& message)>;

// renderer.unlock with `resume`. With `show_progress` a window titled "Updating" shows
// "Finishing..." and then every report of the preprocessing (trunc(fraction × 100) and its
// text), ends at 100 "Done" and closes when the unlock returns (or throws).
void unlock_renderer(vorta::i_renderer_t& renderer, bool show_progress, bool resume,
                     const unlock_progress_factory_t& open_progress);

} // namespace app
