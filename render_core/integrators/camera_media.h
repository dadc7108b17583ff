#pragma once

// The media around the camera: every surface along the camera's central ray and along the
// opposite ray, with the medium behind it. Objects crossed both ways enclose the camera.

#include "vorta_ns.h"

#include "base/i_camera.h"
#include "integrators/progressive_integrator.h"

#include <vector>

namespace VORTA_NS {

struct i_scene_t;

// All visible surfaces (whose material has a medium) along the ray through the centre of
// the film and the lens at time 0 (`forward`) and along the ray from the same origin in the
// opposite direction (`backward`), in the order the scene reports them. Object identities
// are the instances' i_instance_t addresses. Nothing is collected when the camera has no
// rgb sensor.
void collect_camera_surfaces(const i_scene_t& scene, i_camera_t& camera, std::vector<camera_surface_t>& forward,
                             std::vector<camera_surface_t>& backward);

} // namespace VORTA_NS
