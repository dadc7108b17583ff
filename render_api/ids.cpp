/*
 * Defines the public interface ids, each parsed from its braced text when the library's statics
 * are initialized.
 */
#include "render_api/ids.h"

namespace vorta {

const plexo::guid_t iid_device = plexo::parse_guid("{78B0E9BF-2B73-4CDD-9EA5-9FDC47542A90}");
const plexo::guid_t iid_renderer = plexo::parse_guid("{E1422A3B-F486-462E-A1C0-171F61C2AB4E}");
const plexo::guid_t iid_scene = plexo::parse_guid("{3E6D92BD-196C-4B02-BB09-C3D39A93BF73}");
const plexo::guid_t iid_object = plexo::parse_guid("{FB38398D-B2B4-4A95-A396-D9448210292A}");
// These are the ids of the debug objects that get_object hands out: the light BVH and, below it,
// the three path-guiding trees.
const plexo::guid_t iid_light_bvh = plexo::parse_guid("{8814263A-F3D9-42A7-BA8F-72AD70B39FC0}");
const plexo::guid_t iid_sd_tree = plexo::parse_guid("{3959689D-4593-4D14-B64D-0C68B9B37F82}");
const plexo::guid_t iid_c_tree = plexo::parse_guid("{0F5EB2A4-752A-49F9-9F53-64264EC84F83}");
const plexo::guid_t iid_d_tree = plexo::parse_guid("{B648C45F-734E-46C8-8506-C78F60F5169B}");

} // namespace vorta
