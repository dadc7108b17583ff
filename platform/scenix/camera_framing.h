#pragma once

// Framing points with a perspective camera, as Zoom Extents needs it: the viewing
// direction and up stay, the eye moves (sideways and along the view) to the nearest
// place from which every point lies inside the film window the renderer uses at
// `time`. That window, on the image plane at unit distance, spans t·aspect·(cx ∓ s)
// across and t·(cy ∓ s) up, t = tan(`_fov_`/2) (vertical, degrees, default 30), (cx, cy)
// = `_center_` (default 0, 0), s = `_scale_` (default 1), aspect = `_aspect_` (default
// 1). The fit is tight in one direction and centred in the other; the target is put at
// the depth of the points' box centre, along the kept direction.

#include "scenix/export.h"
#include "scenix/values.h"

#include <vector>

namespace scenix {

// False, leaving eye, target and up as they were, when there are no points, a point is
// not finite, all points coincide, the view is unusable (eye on target, up along the
// view, not finite) or the window is empty.
SCENIX_API bool frame_view(float time, const std::vector<math::vec3f>& corners, const any_map& params, math::vec3f& eye, math::vec3f& target,
                           math::vec3f& up);

} // namespace scenix
