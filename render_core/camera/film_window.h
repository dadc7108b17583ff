#pragma once

// The film window of the perspective camera on the image plane at unit distance, and
// the film-to-camera map that sends film (u, v) (u from the left edge, v from the top
// edge, both in [0, 1]) onto it.

#include "vorta_ns.h"

#include "math/affine.h"

#include "plexo/any_map.h"

namespace VORTA_NS {

struct film_window_t {
    float left, right, bottom, top;
};

// The window at scene time `time` from the `_fov_` (vertical, degrees), `_center_` (lens
// shift in half window sizes) and `_scale_` parameters: with t = tan(fov/2),
// L, R = t·aspect·(cx ∓ s), B, T = t·(cy ∓ s).
film_window_t film_window(const plexo::any_map& params, float time, float aspect);

// F with F(u, v, z) = (L + u·(R - L), T - v·(T - B), z), built as the affine inverse of
// the camera-to-film map.
math::affine film_to_camera(const film_window_t& w) noexcept;

} // namespace VORTA_NS
