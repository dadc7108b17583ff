/*
 * Gives each interface id declared in ids.h its value by parsing a braced GUID string with
 * plexo::parse_guid, once, as a namespace-scope constant. query_interface implementations compare
 * a requested id against these objects by value; image_t, for one, answers plexo::iid_unknown and
 * iid_image. The definitions follow the header's order, and that order has no effect on any value.
 */
#include "ids.h"

namespace VORTA_NS {

using plexo::parse_guid;

// Ids are told apart only by their parsed values, never by the objects' addresses, so any two
// names whose strings parse to the same GUID are interchangeable in every comparison.
const plexo::guid_t iid_2d_numeric = parse_guid("{6BA071DD-4B87-4A77-B967-149955BDF20E}");
const plexo::guid_t iid_2d_samplable = parse_guid("{FA2236F1-9F06-4374-8E02-546E7D97BA55}");
const plexo::guid_t iid_2d_spectrum = parse_guid("{C3F4A80E-7CF4-47F0-91D7-A231362BBEA1}");
const plexo::guid_t iid_camera = parse_guid("{77005DA9-864B-42D9-BCB4-E83D9A616D6A}");
const plexo::guid_t iid_device = parse_guid("{13676088-91BE-4FF9-8A94-2E030EF5A6F9}");
const plexo::guid_t iid_environment = parse_guid("{DCF4A328-1658-41B8-95C7-BDC01DE72A9B}");
const plexo::guid_t iid_filter = parse_guid("{C24BC135-49E1-45C7-956E-2C66B4AECBE6}");
// Reserved ids still get their own text, and that text keeps its value. Reusing it for another
// name would make that name equal to this one.
const plexo::guid_t iid_reserved_8 = parse_guid("{7AB6F9AB-C919-4A3A-9E06-C4F9B61E957A}");
const plexo::guid_t iid_image = parse_guid("{86DFF468-7387-4261-89F2-9E13B72A46EB}");
const plexo::guid_t iid_instance = parse_guid("{AF1F7DF7-CAFC-4B06-91F3-82BBE0D74B0E}");
const plexo::guid_t iid_integrator = parse_guid("{A8815BC9-281C-4262-8753-035E9B4E1AFB}");
const plexo::guid_t iid_latlong_samplable = parse_guid("{B1E90ED3-407F-4055-9218-AF43481C0F5D}");
const plexo::guid_t iid_material = parse_guid("{5FEB053F-AD07-422E-B36D-12F64086C27F}");
const plexo::guid_t iid_medium = parse_guid("{2F032CF2-4C98-4DB5-B0FC-2A04CF7568DF}");
const plexo::guid_t iid_reserved_15 = parse_guid("{CFD513E6-E7BE-4897-B3B7-C3804F161B6D}");
const plexo::guid_t iid_normal_displacement = parse_guid("{0A49103D-123B-4FF7-A7B3-3EAF6C08339A}");
const plexo::guid_t iid_param = parse_guid("{927D4466-4F06-470A-A5E5-6ECBC525B6B6}");
const plexo::guid_t iid_renderer = parse_guid("{14D3AD17-BA3E-4186-87AD-78988FD43B78}");
const plexo::guid_t iid_rtc_displacement = parse_guid("{3881EF52-FFD8-4E66-B5FD-B6E93CAFB941}");
const plexo::guid_t iid_rtc_filter = parse_guid("{503304BD-F31B-4543-820D-B9866AA59C99}");
const plexo::guid_t iid_rtc_geometry = parse_guid("{FAD609EF-4ADD-4992-B134-B924671F7E96}");
const plexo::guid_t iid_rtc_scene = parse_guid("{04EF37FF-E69D-4069-BC8B-DDCC37E4465E}");
const plexo::guid_t iid_sampler = parse_guid("{6E06BEA3-1F45-49EA-8FC4-717C17938C11}");
const plexo::guid_t iid_scene = parse_guid("{48D57861-7BF4-4E8B-ACDF-F8E095FF65FF}");
const plexo::guid_t iid_scene_cache = parse_guid("{87DC60EA-000C-4D0C-A7B5-82EE42E6FE09}");
// The four sensor ids separate the spectrum kind (rgb or wavelength) and the scalar or SIMD lane
// form, so query_interface can keep those instantiations apart.
const plexo::guid_t iid_sensor_rgb = parse_guid("{FA04C7EF-2F7A-48D1-9260-FE10EC38A530}");
const plexo::guid_t iid_sensor_rgb_simd = parse_guid("{B8FB12FE-2612-49C8-9D82-F174B5D848F6}");
const plexo::guid_t iid_sensor_wavelength = parse_guid("{34F1B538-7BFB-4631-89EC-01D80C392BC0}");
const plexo::guid_t iid_sensor_wavelength_simd = parse_guid("{C1DFF24F-718C-40EE-A47A-4FA18A0CFFCA}");
const plexo::guid_t iid_shape = parse_guid("{087025AB-1270-49E0-8F91-C7A44B5DD0E5}");
const plexo::guid_t iid_shape_group = parse_guid("{82CE77F4-8396-472C-9B00-DB07D088301C}");
const plexo::guid_t iid_surface_emission = parse_guid("{00DF40EA-549C-45B4-AE9E-57347157C466}");
const plexo::guid_t iid_surface_normal = parse_guid("{A02398EB-EFCD-4847-BBCF-EE8769559AC6}");
const plexo::guid_t iid_surface_numeric = parse_guid("{4C25AB68-54D8-4320-A57F-F7B7B8A766B5}");
const plexo::guid_t iid_surface_scattering = parse_guid("{3E3434A1-D9FF-4D61-BCF3-FAE987628133}");
const plexo::guid_t iid_surface_spectrum = parse_guid("{8473393C-2B3A-4329-8A58-D89FF82E9E20}");
const plexo::guid_t iid_surface_uvw_mapping = parse_guid("{E0AC0DC3-C6F3-4187-87E0-627316380CEE}");
const plexo::guid_t iid_transform = parse_guid("{E81E5681-8513-435C-9E31-EFF4B63952D5}");
const plexo::guid_t iid_uvw_mapping = parse_guid("{55A7E68C-4E3F-43A0-8437-9C8D2BA004CD}");
// Parses the same text as iid_rtc_scene, so the two ids compare equal. A query_interface that
// tests for either one accepts a request for the other.
const plexo::guid_t iid_vertex_displacement = parse_guid("{04EF37FF-E69D-4069-BC8B-DDCC37E4465E}");

} // namespace VORTA_NS
