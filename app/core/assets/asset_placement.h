#pragma once

// Where a dropped asset goes: from the pick under the cursor (or the ground plane z = 0
// when nothing was hit), the asset's box and the placement settings (the document's
// "ast dlg" map), the `_srt_` parameters of the new instance. A point p of the asset lands
// at P + A·Rx·Ry·Rz·(s·p + O): scaled by s, shifted so that its anchor plus bias sits at
// its origin (O), rotated about its own Z, Y and X, turned so that its +Z points along the
// chosen direction (A) and moved to the placement point P.

#include "render_api/hit.h"
#include "render_api/ray.h"

#include "plexo/any_map.h"
#include "scenix/matrix.h"
#include "scenix/vec.h"

#include <span>

namespace app {

// A float setting of the placement dialog with the range its field accepts. Values read
// from a document are clamped into it, so that the scale is never 0 and every transform
// can be taken apart again.
struct placement_field_t {
    plexo::ustring key;
    float lowest, highest;
    float fallback; // used when the key is missing, mistyped or not finite
};

// The eleven float settings, in the dialog's order: the three biases, the six rotation
// limits, the two scale limits.
std::span<const placement_field_t> placement_fields();

// The float under `field.key` clamped into the field's range, or the field's fallback.
float placement_float(const plexo::any_map& settings, const placement_field_t& field);

// Clamps the float settings present into their ranges and removes those that are not
// finite (they then read as missing); other keys stay as they are.
void sanitize_placement_settings(plexo::any_map& settings);

// The rotation turning the unit direction `from` into the unit direction `to`, as a matrix
// without translation. Within about 2.56° of parallel or opposite the axis is a fixed one
// perpendicular to `from` (+X for from = +Z), so +Z to −Z is a half turn about +X.
scenix::matrix_t rotation_between(const scenix::math::vec3f& from, const scenix::math::vec3f& to) noexcept;

// The placement point and surface normal: the hit's when something was hit, else where
// the ray meets z = 0 (the origin when the ray runs nearly flat or away from the plane),
// normal +Z.
void placement_point(const vorta::ray& ray, const vorta::hit_t& hit, scenix::math::vec3f& point,
                     scenix::math::vec3f& normal) noexcept;

// O: per axis the negated anchor ("x align" … : `_min_`, `_max_`, `_center_`, anything else
// the pivot) of the already scaled box, plus the bias (not scaled). An empty box anchors
// at the pivot.
scenix::math::vec3f placement_offset(const scenix::box_t& scaled_box, const plexo::any_map& settings);

// The direction an alignment value turns the asset's +Z into: an axis, the normal or the
// reversed normal; +Z for a missing value and for any other (`_normal_` needs a ray, which
// placement_direction has).
scenix::math::vec3f alignment_direction(const plexo::ustring& align, const scenix::math::vec3f& normal);

// The direction the asset's +Z is turned into (`_dir_align_`); `_normal_` turns the normal
// to face the ray's origin.
scenix::math::vec3f placement_direction(const plexo::any_map& settings, const scenix::math::vec3f& normal,
                                        const scenix::math::vec3f& ray_direction);

// T(point) · rotation_between(+Z, direction) · Rx · Ry · Rz · T(offset) · S(scale), angles
// in degrees about X, Y and Z.
scenix::matrix_t placement_matrix(const scenix::math::vec3f& point, const scenix::math::vec3f& direction,
                                  const scenix::math::vec3f& angles, const scenix::math::vec3f& offset, float scale);

// lo + r·(hi − lo) / random_draw_max for the next process-wide draw r.
float draw_between(float lo, float hi) noexcept;

// Fills `out` (cleared first) with `_xform_type_` = `_srt_` and the `_scale_`,
// `_rotation_` and `_translation_` that rebuild `m`.
void set_srt_params(const scenix::matrix_t& m, plexo::any_map& out);

// The whole placement. Draws exactly four values from the process-wide sequence (scale,
// then the rotations about X, Y and Z), whatever the settings; re-seed it first to repeat
// a placement.
void compute_placement(const scenix::box_t& box, const vorta::ray& ray, const vorta::hit_t& hit,
                       const plexo::any_map& settings, plexo::any_map& out);

} // namespace app
