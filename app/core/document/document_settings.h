#pragma once

// The document settings: the map at the head of every project (renderer parameters,
// time and shutter, animation export and asset placement choices, current camera).

#include "plexo/any_map.h"

namespace app {

// Every key with its default, except "current sensor" (each document sets its own) and
// "selections" (absent until the selection manager stores sets).
plexo::any_map make_default_document_settings();
// The renderer parameters of a new document (its "renderer" entry).
plexo::any_map make_default_renderer_params();
// The asset placement choices (the "ast dlg" entry) and what "Restore Defaults" restores.
plexo::any_map make_default_placement_params();

// The renderer's shutter interval for `settings`: open at "current time" (a float, else
// 0) and, with "motion blur", close 1 / shutter speed later. A speed that is absent, no
// float, not finite or not positive counts as 50: the interval must stay finite.
plexo::any_map make_shutter_params(const plexo::any_map& settings);

} // namespace app
