#pragma once

// Shared helpers of the BSDF tests: a seeded generator, a test sampler, direction helpers
// and a chi-square comparison of sampled directions against a density.

#include "base/sampler.h"
#include "bsdf/bsdf.h"

#include <boost/math/distributions/chi_squared.hpp>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace bsdf_test {

using namespace VORTA_NS;

// Uniform points of [0, 1)².
struct point_source {
    std::mt19937 rng;
    explicit point_source(unsigned seed = 7) : rng(seed) {}
    float next()
    {
        float u = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
        return u < 1.0f ? u : 0.99999994f;
    }
    math::vec2f operator()() { return {next(), next()}; }
};

// A sampler that hands out uniform random points and counts its 2D draws.
class test_sampler final : public sampler_t {
public:
    explicit test_sampler(unsigned seed = 11) : points(seed) {}
    plexo::iptr<i_sampler_t> clone(int) override { return nullptr; }
    std::uint64_t request_1d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_2d_array(std::uint64_t) override { return 0; }
    std::uint64_t request_3d_array(std::uint64_t) override { return 0; }
    float get_1d() override { return points.next(); }
    math::vec2f get_2d() override
    {
        ++draws_2d;
        return points();
    }
    math::vec4f get_3d() override { return {points.next(), points.next(), points.next(), 0.0f}; }
    const math::vec2f* get_filter_offsets() override { return nullptr; }
    const math::vec2f* get_lens_samples() override { return nullptr; }
    const float* get_time_samples() override { return nullptr; }
    const float* get_1d_array(std::uint64_t) override { return nullptr; }
    const math::vec2f* get_2d_array(std::uint64_t) override { return nullptr; }
    const math::vec4f* get_3d_array(std::uint64_t) override { return nullptr; }

    point_source points;
    long draws_2d = 0;
};

inline float4 dir(float x, float y, float z) { return simd::normalize3(float4(x, y, z, 0.0f)); }

// The unit direction with the given cosine to +z and azimuth φ.
inline float4 polar(float cos_theta, float phi)
{
    const float s = std::sqrt(std::max(0.0f, 1.0f - cos_theta * cos_theta));
    return float4(s * std::cos(phi), s * std::sin(phi), cos_theta, 0.0f);
}

// The identity shading frame with geometric normal +z.
inline bsdf_frame_t identity_frame()
{
    return {float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 1, 0), float4(0.0f), float4(0.0f)};
}

struct chi_square_result {
    double statistic;
    int dof;
    double p_value;
};

// Compares directions drawn by `sample` (false for an invalid draw, which is counted but
// binned nowhere) with the density `pdf` over bins of (cos θ, φ). Each bin's expected
// count integrates the density with a sub × sub midpoint rule; bins expecting fewer than
// 5 samples are pooled.
inline chi_square_result chi_square(const std::function<bool(float4&)>& sample, const std::function<double(const float4&)>& pdf,
                                    int n, int z_bins = 24, int phi_bins = 24, int sub = 32)
{
    std::vector<double> observed(z_bins * phi_bins, 0.0), expected(z_bins * phi_bins, 0.0);
    const double two_pi = 2.0 * M_PI;
    for (int i = 0; i < n; ++i) {
        float4 w;
        if (!sample(w))
            continue;
        const double z = std::clamp<double>(w.z(), -1.0, 1.0);
        double phi = std::atan2(double(w.y()), double(w.x()));
        if (phi < 0)
            phi += two_pi;
        const int zi = std::min(z_bins - 1, int((z + 1.0) * 0.5 * z_bins));
        const int pi_ = std::min(phi_bins - 1, int(phi / two_pi * phi_bins));
        observed[zi * phi_bins + pi_] += 1.0;
    }
    const double dz = 2.0 / z_bins, dphi = two_pi / phi_bins;
    for (int zi = 0; zi < z_bins; ++zi)
        for (int pi_ = 0; pi_ < phi_bins; ++pi_) {
            double sum = 0.0;
            for (int a = 0; a < sub; ++a)
                for (int b = 0; b < sub; ++b) {
                    const double z = -1.0 + (zi + (a + 0.5) / sub) * dz;
                    const double phi = (pi_ + (b + 0.5) / sub) * dphi;
                    sum += pdf(polar(float(z), float(phi)));
                }
            expected[zi * phi_bins + pi_] = sum / (sub * sub) * dz * dphi * n;
        }
    double stat = 0.0, pooled_o = 0.0, pooled_e = 0.0;
    int cells = 0;
    for (std::size_t i = 0; i < observed.size(); ++i) {
        if (expected[i] < 5.0) {
            pooled_o += observed[i];
            pooled_e += expected[i];
            continue;
        }
        const double d = observed[i] - expected[i];
        stat += d * d / expected[i];
        ++cells;
    }
    if (pooled_e >= 5.0) {
        const double d = pooled_o - pooled_e;
        stat += d * d / pooled_e;
        ++cells;
    } else if (pooled_o > 10.0) {
        stat += 1e9;  // samples where the density says there are none
    }
    const int dof = std::max(1, cells - 1);
    const double p = boost::math::cdf(boost::math::complement(boost::math::chi_squared(dof), stat));
    return {stat, dof, p};
}

} // namespace bsdf_test
