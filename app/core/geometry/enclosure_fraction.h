#pragma once

// How enclosed a point of the scene is: the share of directions in which a ray from it
// hits scene geometry. A model import uses it to tell an open scene (which gets a sky)
// from an interior (whose environment stays dark).

#include "render_api/i_renderer.h"
#include "scenix/vec.h"

namespace app {

// The fraction of `samples` directions, uniform on the sphere and the same for every call
// (a fresh generator with its default seed), whose ray from `point` hits something that
// is not the environment. The renderer must be unlocked (its scene prepared).
float enclosure_fraction(vorta::i_renderer_t& renderer, const scenix::math::vec3f& point, int samples);

} // namespace app
