/*
 * Implements the sampled motion transform. create rejects an empty list, and the constructor
 * precomputes each sample's inverse and normal matrix. Each interpolate method finds a sample pair
 * through segment and blends the matching entries linearly. With one sample, every method returns
 * the stored values without calling segment, and the object deletes itself when its count reaches
 * zero.
 */
#include "math/transform.h"

#include "ids.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace VORTA_NS {

void transform_t::create(plexo::iptr<i_transform_t>& out, const std::vector<math::affine>& samples)
{
    if (samples.empty())
        throw std::invalid_argument("transform_t: no samples");
    out = plexo::iptr<i_transform_t>(new transform_t(samples));
}

// The three arrays stay index-aligned, entry i of each belonging to sample i, which the pairwise
// blending relies on.
transform_t::transform_t(const std::vector<math::affine>& samples) : m_samples(samples.begin(), samples.end())
{
    m_inverses.reserve(samples.size());
    m_normal_matrices.reserve(samples.size());
    for (const math::affine& s : samples) {
        m_inverses.push_back(math::inverse_affine(s));
        // The normal matrix is the transpose of the inverse of the 3x3 part, so the translation
        // plays no part in it.
        m_normal_matrices.push_back(math::transpose(math::inverse(s)));
    }
}

bool transform_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    // out is cleared first, so an unanswered interface ID leaves it cleared.
    if (iid == plexo::iid_unknown || iid == iid_transform)
        return plexo::answer(out, static_cast<i_transform_t*>(this));
    return false;
}

long transform_t::add_ref() { return plexo::atomic_increment(m_count); }

long transform_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    if (n == 0)
        delete this;
    return n;
}

std::uint64_t transform_t::get_sample_count() const { return m_samples.size(); }

// x = (n - 1)·tau, i = floor(x) kept to [0, n - 2], f = x - i. f is not clamped, so times
// outside [0, 1] extrapolate from the first or last pair.
transform_t::segment_t transform_t::segment(float tau) const noexcept
{
    const std::size_t n = m_samples.size();
    // Example with n = 3: tau = 0.75 gives x = 1.5, i = 1, f = 0.5; tau = 1 gives x = 2, i clamped
    // to 1 and f = 1, which lerp turns into the last sample exactly.
    const float x = float(n - 1) * tau;
    const float fl = std::floor(x);
    // A floor outside the int32 range, or NaN (for which both comparisons fail), becomes the
    // minimum, which the steps below turn into 0.
    std::int32_t i = (fl >= -2147483648.0f && fl < 2147483648.0f) ? std::int32_t(fl)
                                                                  : std::numeric_limits<std::int32_t>::min();
    i = std::min<std::int32_t>(i, std::int32_t(n - 2));
    if (i < 1)
        i = 0;
    return {std::size_t(i), x - float(i)};
}

math::affine transform_t::interpolate_with_inverse(float tau, math::affine& inverse, math::matrix3& normal) const
{
    if (m_samples.size() == 1) {
        inverse = m_inverses[0];
        normal = m_normal_matrices[0];
        return m_samples[0];
    }
    const auto [i, f] = segment(tau);
    inverse = math::lerp(m_inverses[i], m_inverses[i + 1], f);
    normal = math::lerp(m_normal_matrices[i], m_normal_matrices[i + 1], f);
    return math::lerp(m_samples[i], m_samples[i + 1], f);
}

math::affine transform_t::interpolate_with_normal(float tau, math::matrix3& normal) const
{
    if (m_samples.size() == 1) {
        normal = m_normal_matrices[0];
        return m_samples[0];
    }
    const auto [i, f] = segment(tau);
    normal = math::lerp(m_normal_matrices[i], m_normal_matrices[i + 1], f);
    return math::lerp(m_samples[i], m_samples[i + 1], f);
}

math::affine transform_t::interpolate(float tau) const
{
    if (m_samples.size() == 1)
        return m_samples[0];
    const auto [i, f] = segment(tau);
    return math::lerp(m_samples[i], m_samples[i + 1], f);
}

math::affine transform_t::get_sample(std::uint32_t i) const
{
    return m_samples[std::min<std::size_t>(i, m_samples.size() - 1)];
}

} // namespace VORTA_NS
