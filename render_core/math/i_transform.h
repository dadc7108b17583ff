#pragma once

// The motion transform interface: affine samples at evenly spaced normalised shutter
// times (0 at shutter open, 1 at shutter close), interpolated linearly.

#include "vorta_ns.h"

#include "math/affine.h"
#include "plexo/unknown.h"

#include <cstdint>

namespace VORTA_NS {

struct i_transform_t : plexo::i_unknown_t {
    virtual std::uint64_t get_sample_count() const = 0;
    // The transform at time tau, with its inverse and its normal matrix (the transpose of
    // the inverse's 3x3 part). Inverse and normal matrix are interpolated from the
    // samples' own, not recomputed.
    virtual math::affine interpolate_with_inverse(float tau, math::affine& inverse, math::matrix3& normal) const = 0;
    virtual math::affine interpolate_with_normal(float tau, math::matrix3& normal) const = 0;
    virtual math::affine interpolate(float tau) const = 0;
    virtual math::affine get_sample(std::uint32_t i) const = 0;
};

} // namespace VORTA_NS
