#pragma once

// The status line of the main window: render mode, resolution, speed, samples per pixel,
// elapsed render time and progress toward the quality target, in fields apart by 18 blanks.

#include "app/core/render/render_progress.h"

#include "plexo/ustring.h"
#include "render_api/render_stats.h"

#include <wx/string.h>

#include <optional>

namespace app {

// The name the status line gives a renderer type; compared by constant, an unknown or
// empty type counts as global illumination.
wxString render_mode_status_name(const plexo::ustring& renderer_type);

// Locks `stats` for the whole build. `buffer_size` is the size of the last pass's buffer,
// none before the first; progress shows only with a quality target and a buffer.
wxString status_text(const plexo::ustring& renderer_type, const size2_t& resolution, int quality,
                     vorta::render_stats_t& stats, const std::optional<size2_t>& buffer_size);

} // namespace app
