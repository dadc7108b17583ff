/*
 * Defines the parameter and debug-object name constants as plexo::ustring values built from their
 * texts at static initialization.
 */
#include "render_api/params.h"

namespace vorta::params {

// These six values select the integrator when they are passed as the renderer type to set_params
// or create_renderer.
const plexo::ustring _gi_renderer_ = "gi renderer";
const plexo::ustring _albedo_renderer_ = "albedo renderer";
const plexo::ustring _normal_renderer_ = "studio renderer";
const plexo::ustring _studio_renderer_ = "normal renderer";
const plexo::ustring _dl_renderer_ = "dl renderer";
const plexo::ustring _depth_renderer_ = "depth renderer";
const plexo::ustring _resolution_ = "resolution";
const plexo::ustring _quality_ = "quality";
const plexo::ustring _shutter_open_ = "shutter open";
const plexo::ustring _shutter_close_ = "shutter close";
const plexo::ustring _clamping_ = "clamping";
// These are the three debug-object names that get_object looks up.
const plexo::ustring _light_bvh_ = "light bvh";
const plexo::ustring _sd_tree_ = "sd tree";
const plexo::ustring _c_tree_ = "c tree";

} // namespace vorta::params
