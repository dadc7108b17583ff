#pragma once

// Render-parameter names and debug-object names. Property maps and project files store
// their texts; every comparison goes through these constants.

#include "render_api/export.h"

#include "plexo/ustring.h"

namespace vorta::params {

// Values of the renderer type parameter.
VORTA_API extern const plexo::ustring _gi_renderer_;
VORTA_API extern const plexo::ustring _albedo_renderer_;
// These two hold each other's texts; files store the texts, so they stay crossed.
VORTA_API extern const plexo::ustring _normal_renderer_; // "studio renderer"
VORTA_API extern const plexo::ustring _studio_renderer_; // "normal renderer"
VORTA_API extern const plexo::ustring _dl_renderer_;
VORTA_API extern const plexo::ustring _depth_renderer_;

// Renderer parameter keys.
VORTA_API extern const plexo::ustring _resolution_;
VORTA_API extern const plexo::ustring _quality_;
VORTA_API extern const plexo::ustring _shutter_open_;
VORTA_API extern const plexo::ustring _shutter_close_;
VORTA_API extern const plexo::ustring _clamping_;

// Debug-object names for the renderer's object lookup.
VORTA_API extern const plexo::ustring _light_bvh_;
VORTA_API extern const plexo::ustring _sd_tree_;
VORTA_API extern const plexo::ustring _c_tree_;

} // namespace vorta::params
