#include "scenix/camera_framing.h"

#include "scenix/params.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace scenix {

namespace {

using dvec = std::array<double, 3>;

dvec to_d(const math::vec3f& v) { return {v[0], v[1], v[2]}; }
math::vec3f to_f(const dvec& v) { return {float(v[0]), float(v[1]), float(v[2])}; }
dvec sub(const dvec& a, const dvec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot3(const dvec& a, const dvec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
dvec cross3(const dvec& a, const dvec& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
dvec scaled(const dvec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
dvec add(const dvec& a, const dvec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

bool finite(const math::vec3f& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Unit vector, or false for one too short to give a direction.
bool normalize(dvec& v)
{
    const double l = std::sqrt(dot3(v, v));
    if (!(l > 1e-12))
        return false;
    v = scaled(v, 1.0 / l);
    return true;
}

struct window_t {
    double left, right, bottom, top;
};

window_t film_window(const any_map& params, float time)
{
    const double fov = get(params, params::_fov_, time, 30.f);
    const math::vec2f c = get(params, params::_center_, time, math::vec2f{0.f, 0.f});
    const double s = get(params, params::_scale_, time, 1.f);
    const double aspect = get(params, params::_aspect_, time, 1.f);
    const double t = std::tan(fov * 0.017453292 / 2.0);
    return {t * aspect * (c[0] - s), t * aspect * (c[0] + s), t * (c[1] - s), t * (c[1] + s)};
}

} // namespace

bool frame_view(float time, const std::vector<math::vec3f>& corners, const any_map& params, math::vec3f& eye, math::vec3f& target,
                math::vec3f& up)
{
    if (corners.empty() || !finite(eye) || !finite(target) || !finite(up))
        return false;
    if (!std::all_of(corners.begin(), corners.end(), finite))
        return false;
    if (std::all_of(corners.begin(), corners.end(), [&](const math::vec3f& p) { return p == corners.front(); }))
        return false;

    // The camera's axes: it looks along -z.
    const dvec e = to_d(eye);
    dvec z = sub(e, to_d(target));
    if (!normalize(z))
        return false;
    dvec x = cross3(to_d(up), z);
    if (!normalize(x))
        return false;
    const dvec y = cross3(z, x);

    const window_t w = film_window(params, time);
    if (!(w.right > w.left) || !(w.top > w.bottom) || !std::isfinite(w.right - w.left) || !std::isfinite(w.top - w.bottom))
        return false;

    // With the eye moved by (a, b, c) in camera axes, a point at (X, Y, Z) relative to
    // the old eye sits at depth c - Z and lies in the window when
    //   a + L·c <= X + L·Z,  a + R·c >= X + R·Z  (and the same for b, B, T, Y),
    // which some a satisfies once c >= (max(X + R·Z) - min(X + L·Z)) / (R - L).
    constexpr double inf = std::numeric_limits<double>::infinity();
    double min_l = inf, max_r = -inf, min_b = inf, max_t = -inf, max_z = -inf;
    dvec lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (const auto& corner : corners) {
        const dvec p = to_d(corner);
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
        const dvec q = sub(p, e);
        const double X = dot3(q, x), Y = dot3(q, y), Z = dot3(q, z);
        min_l = std::min(min_l, X + w.left * Z);
        max_r = std::max(max_r, X + w.right * Z);
        min_b = std::min(min_b, Y + w.bottom * Z);
        max_t = std::max(max_t, Y + w.top * Z);
        max_z = std::max(max_z, Z);
    }
    const double extent = std::sqrt(dot3(sub(hi, lo), sub(hi, lo)));
    // Only degenerate point sets (a segment along the view) would put a point on the eye.
    const double c = std::max({(max_r - min_l) / (w.right - w.left), (max_t - min_b) / (w.top - w.bottom), max_z + 1e-4 * extent});
    const double a = 0.5 * ((min_l - w.left * c) + (max_r - w.right * c));
    const double b = 0.5 * ((min_b - w.bottom * c) + (max_t - w.top * c));

    const dvec new_eye = add(add(e, scaled(x, a)), add(scaled(y, b), scaled(z, c)));
    const dvec centre = scaled(add(lo, hi), 0.5);
    const double depth = c - dot3(sub(centre, e), z);
    const dvec new_target = sub(new_eye, scaled(z, depth));
    const math::vec3f out_eye = to_f(new_eye), out_target = to_f(new_target);
    if (!finite(out_eye) || !finite(out_target) || out_eye == out_target)
        return false;
    eye = out_eye;
    target = out_target;
    return true;
}

} // namespace scenix
