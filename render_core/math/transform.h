#pragma once

#include "vorta_ns.h"

#include "math/i_transform.h"

#include "sys/aligned.h"

#include <vector>

namespace VORTA_NS {

// A time-sampled placement: n ≥ 1 affine samples with their inverses and normal matrices
// computed once. Immutable after construction, so any number of threads may interpolate.
class transform_t final : public i_transform_t {
public:
    // Copies the samples; throws std::invalid_argument for an empty list.
    static void create(plexo::iptr<i_transform_t>& out, const std::vector<math::affine>& samples);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    std::uint64_t get_sample_count() const override;
    math::affine interpolate_with_inverse(float tau, math::affine& inverse, math::matrix3& normal) const override;
    math::affine interpolate_with_normal(float tau, math::matrix3& normal) const override;
    math::affine interpolate(float tau) const override;
    // i < n; a larger index is clamped to the last sample.
    math::affine get_sample(std::uint32_t i) const override;

private:
    explicit transform_t(const std::vector<math::affine>& samples);

    struct segment_t {
        std::size_t i; // first sample of the pair
        float f;       // position between sample i and i + 1
    };
    segment_t segment(float tau) const noexcept;

    sys::aligned_vector<math::affine> m_samples;
    sys::aligned_vector<math::affine> m_inverses;
    sys::aligned_vector<math::matrix3> m_normal_matrices;
    long m_count = 0;
};

} // namespace VORTA_NS
