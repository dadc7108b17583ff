/*
 * Defines the interface ids declared in scenix/ids.h, each parsed from its text form once, when
 * the library's static objects are initialized. Including the header first matters: a
 * namespace-scope const has internal linkage unless an extern declaration comes before it, so
 * without that include these definitions would not be the ones other files link to.
 */
#include "scenix/ids.h"

namespace scenix {

// Every id here shares one prefix and differs only in its last group. A new id needs a last group
// that no entry here uses, or two interfaces would end up with the same id.
const plexo::guid_t iid_scenix = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40001}");
const plexo::guid_t iid_scenix_compute = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40002}");
const plexo::guid_t iid_node = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40003}");
const plexo::guid_t iid_transform = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40004}");
const plexo::guid_t iid_geometry_instance = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40005}");
const plexo::guid_t iid_geometry = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40006}");
const plexo::guid_t iid_mesh = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40007}");
const plexo::guid_t iid_sphere = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40008}");
const plexo::guid_t iid_plane = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40009}");
const plexo::guid_t iid_hair = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4000A}");
const plexo::guid_t iid_procedural_hair = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4000B}");
const plexo::guid_t iid_camera = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4000C}");
const plexo::guid_t iid_light = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4000D}");
const plexo::guid_t iid_material = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4000E}");
const plexo::guid_t iid_image = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4000F}");
const plexo::guid_t iid_asset = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40010}");
const plexo::guid_t iid_asset_node = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40011}");
const plexo::guid_t iid_asset_group = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40012}");
const plexo::guid_t iid_model_asset = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40013}");
const plexo::guid_t iid_surface_samplable = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40014}");
const plexo::guid_t iid_unresolved_ref = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40015}");
const plexo::guid_t iid_multi_geometry_instance = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40016}");
// The camera animation channel ids continue in a separate block of the last group, kept apart from
// the node-kind ids above.
const plexo::guid_t iid_anim_channel = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40101}");
const plexo::guid_t iid_skp_lookat_anim_channel = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40102}");
const plexo::guid_t iid_skp_xform_anim_channel = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40103}");

} // namespace scenix
