/*
 * Builds the perspective camera's film window from its fov, centre and scale parameters, and the
 * affine map from film coordinates onto that window.
 */
#include "camera/film_window.h"

#include "scenix/params.h"
#include "scenix/values.h"

#include <cmath>

namespace VORTA_NS {

film_window_t film_window(const plexo::any_map& params, float time, float aspect)
{
    namespace p = scenix::params;
    const float fov = scenix::get(params, p::_fov_, time, 30.0f);
    const scenix::math::vec2f c = scenix::get(params, p::_center_, time, scenix::math::vec2f(0.0f, 0.0f));
    const float s = scenix::get(params, p::_scale_, time, 1.0f);
    // Degrees to radians, halved. Example: fov 90 gives t = 1; with aspect 1.5, centre 0 and scale
    // 1 the window is [−1.5, 1.5] × [−1, 1].
    const float t = std::tan(fov * 0.017453292f / 2.0f);
    return {t * aspect * (c.x() - s), t * aspect * (c.x() + s), t * (c.y() - s), t * (c.y() + s)};
}

math::affine film_to_camera(const film_window_t& w) noexcept
{
    const float width = w.right - w.left, height = w.top - w.bottom;
    math::affine a;
    a.x = simd::float4(1.0f / width, 0, 0, 0);
    // v grows downwards, hence the negative scale and the offset 1 + bottom/height.
    a.y = simd::float4(0, -1.0f / height, 0, 0);
    a.z = simd::float4(0, 0, 1, 0);
    a.t = simd::float4(-w.left / width, 1.0f + w.bottom / height, 0, 1);
    return math::inverse_affine(a);
}

} // namespace VORTA_NS
