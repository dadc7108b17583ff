#pragma once

// The camera as the renderer prepares it: every unlock updates the current camera
// between the scene update and the integrator update.

#include "vorta_ns.h"

#include "render_api/math.h"

#include "plexo/unknown.h"

#include <functional>
#include <string>

namespace VORTA_NS {

struct i_scene_t;

struct i_camera_t : plexo::i_unknown_t {
    using progress_t = std::function<void(float, const std::string&)>;

    // Prepares the camera for `resolution` pixels and the shutter interval (scene time).
    virtual void update(progress_t progress, const plexo::iptr<i_scene_t>& scene,
                        const vorta::math::vec<int, 2>& resolution, float shutter_open, float shutter_close) = 0;
    // World-to-camera and projection matrices, 16 doubles in column-major order.
    virtual bool get_view_matrix(float time, double (&m)[16]) = 0;
    virtual bool get_projection_matrix(float time, double near, double far, double (&m)[16]) = 0;
};

} // namespace VORTA_NS
