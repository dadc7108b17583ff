#pragma once

// The document settings after the user chose a quality target or a resolution: the whole
// settings map with the "renderer" entry's value replaced, or nothing when the choice
// changes nothing (a cancelled dialog, or the value already set), so that no command runs
// and the render is left alone.

#include "app/core/render/render_progress.h"

#include "plexo/any_map.h"

#include <optional>

namespace app {

// `quality`: samples per pixel; none for a cancelled dialog.
std::optional<plexo::any_map> with_render_quality(const plexo::any_map& settings, std::optional<int> quality);

// `resolution`: width and height; none for a cancelled dialog.
std::optional<plexo::any_map> with_render_resolution(const plexo::any_map& settings, std::optional<size2_t> resolution);

} // namespace app
