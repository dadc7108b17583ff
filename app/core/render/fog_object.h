#pragma once

// The scene's fog: six parameters in the `_scene_` map of the scene graph's own
// parameters, and the object the render scene sees, derived from them. The object is a
// transform centred on the camera, "Fog Transform" under the root, holding an outer sphere
// "Fog End" (radius fog end) and, for a start above 0.01, an inner sphere "Fog Start"
// (radius fog start); both carry a uniform medium and an invisible surface. The paths are
// fixed: every edit finds the fog there, whoever made it, and puts the new one in its place.

#include "scenix/scenix.h"
#include "scenix/vec.h"

#include "plexo/any_map.h"

namespace app {

// The defaults of the six fog parameters: colour white, density 0, start 0, end 1000,
// albedo 0.5, HG coefficient 0.8.
const plexo::any_map& fog_defaults();

// The medium's coefficients for a density, a colour and an albedo: scattering is
// 0.1 × density × colour; absorption makes scattering / (scattering + absorption) the
// albedo (an albedo of 1e-9 or less counts as 1e-9).
struct fog_coefficients_t {
    scenix::math::vec3f scattering;
    scenix::math::vec3f absorption;
};
fog_coefficients_t fog_coefficients(float density, const scenix::math::vec3f& colour, float albedo);

// The `_scene_` map of the graph's parameters (empty without one) over the defaults.
plexo::any_map fog_parameters(const plexo::iptr<scenix::i_scenix_t>& graph);

// The fog object for a `_scene_` map (laid over the defaults), at its fixed paths and
// outside the graph; empty when the parameters ask for no fog (start not below end, or
// density not above 0).
scenix::path_node_set_t build_fog_nodes(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& scene_params);

// The path nodes now in the graph at the fog object's paths.
scenix::path_node_set_t find_fog_nodes(const plexo::iptr<scenix::i_scenix_t>& graph);

} // namespace app
