#pragma once

// Strand growth of procedural hair: one Catmull-Rom strand per root, grown from the root
// along a direction (an alignment direction, turned by an optional tangent-space direction
// image, then jittered in a random cone) in `segment_count` equal steps, the direction
// turning a little towards gravity before every step.
//
// A strand of N segments appends N + 3 control points (a leading phantom point, the root,
// N points, a trailing phantom point) with radii r0, r0, r0 + (r1 − r0)·k/N for k = 1..N,
// r1; N indices (segment i starts at the strand's first point + i); N curve ids (the
// strand's number, its index in the curve uvs); one curve uv (the root's surface uv); and
// for blade hair one normal (the strand frame's first axis) per control point. Positions
// are relative to `centre`.

#include "vorta_ns.h"

#include "images/i_image.h"
#include "shapes/hair_arrays.h"
#include "shapes/hair_random.h"
#include "simd/float4.h"

#include "plexo/ustring.h"

namespace VORTA_NS {

struct hair_root_t {
    simd::float4 position;
    simd::float4 normal; // unit
    float uv[2] = {0, 0};
};

struct strand_params_t {
    int segment_count = 5;
    bool blade = false; // write the normals of normal-oriented curves
    float length = 0.2f;
    float start_radius = 0.01f;
    float end_radius = 0.01f;
    float direction_fuzziness = 0.1f; // cone half-angle as a fraction of π/2
    float length_fuzziness = 0.1f;    // relative random change of the length
    float gravity = 0.1f;             // fraction of the angle to gravity removed per step, times N
    plexo::ustring dir_align;         // `_pos_normal_`, `_neg_x_axis_`, ...; else −z
    plexo::ustring gravity_dir;       // the same names; else −z
};

struct strand_images_t {
    const i_image_t* length_scale = nullptr; // gray: multiplies the length
    const i_image_t* direction = nullptr;    // rgb: tangent-space direction 2c − 1
};

// Grows the strand of `root` into `arrays`. Takes three draws (length, then the cone's two)
// unless the length comes out ≤ 0, when it takes only the first and appends nothing. A
// segment count below 1 grows nothing and draws nothing.
void grow_strand(const hair_root_t& root, const strand_params_t& params, const strand_images_t& images,
                 const simd::float4& centre, hair_random_t& random, hair_arrays_t& arrays);

// The direction a `_dir_align_` or `_gravity_dir_` name stands for at a root of normal n:
// ±n for `_pos_normal_` / `_neg_normal_`, the six axes, and (0, 0, −1) for anything else.
simd::float4 named_direction(const plexo::ustring& name, const simd::float4& n) noexcept;

} // namespace VORTA_NS
