#pragma once

// The public render-core interface ids. Every file compares these very objects: the
// program and both render-core builds import them from the loader.

#include "render_api/export.h"

#include "plexo/guid.h"

namespace vorta {

VORTA_API extern const plexo::guid_t iid_device;
VORTA_API extern const plexo::guid_t iid_renderer;
VORTA_API extern const plexo::guid_t iid_scene;
VORTA_API extern const plexo::guid_t iid_object;
VORTA_API extern const plexo::guid_t iid_light_bvh;
VORTA_API extern const plexo::guid_t iid_sd_tree;
VORTA_API extern const plexo::guid_t iid_c_tree;
VORTA_API extern const plexo::guid_t iid_d_tree;

} // namespace vorta
