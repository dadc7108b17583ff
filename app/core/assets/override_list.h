#pragma once

// Import override lists: the "override_list" elements of an asset package description,
// which adjust a model while it is imported (unit scale, rotation, material parameters)
// and give the asset's thumbnail its environment scale and camera.
//
//   <override_list>
//     <override type="unit_scale" factor="0.01"/>
//     <override type="eye" value="1 2 3"/>
//   </override_list>

#include "plexo/any_map.h"
#include "scenix/vec.h"

#include <pugixml.hpp>

#include <optional>
#include <vector>

namespace app {

using optional_vec3f = std::optional<scenix::math::vec3f>;

// Reads every "override_list" child of `element` in document order. Override maps are
// appended to `overrides`; "env_scale", "eye", "target" and "up" set their vector when
// their value parses (later ones win) and leave it alone otherwise. Unknown or missing
// types and malformed values are skipped; a "unit_scale" whose `factor` is not exactly
// one number throws boost::bad_lexical_cast, keeping what was appended before it.
void read_override_list(const pugi::xml_node& element, std::vector<plexo::any_map>& overrides, optional_vec3f& environment_scale,
                        optional_vec3f& eye, optional_vec3f& target, optional_vec3f& up);

// The `value` attribute of `override` as a vector: three numbers (x, y, z) or one (v, v, v),
// separated by white space. Any other count, or no attribute, leaves `out` unchanged.
void read_override_vector(const pugi::xml_node& override, optional_vec3f& out);

} // namespace app
