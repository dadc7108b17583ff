#include "integrators/denoiser.h"

#include "sys/aligned.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>
#include <vector>

namespace VORTA_NS {

using simd::float4;

namespace {

// The 5-tap B3-spline kernel of the à-trous transform.
constexpr float b3[5] = {1.0f / 16, 1.0f / 4, 3.0f / 8, 1.0f / 4, 1.0f / 16};

// Smallest albedo the colour is divided by: darker albedo (the background has none) keeps
// its colour nearly as it is.
constexpr float albedo_floor = 0.01f;
// Luminance differences are measured in local noise deviations; 4 lets differences of a
// few deviations through and stops at real edges.
constexpr float sigma_luminance = 4.0f;
// Squared rgb distance of albedos at which a tap keeps e^-1 of its weight.
constexpr float sigma_albedo_sq = 0.01f;
constexpr float sigma_albedo_sq_clean = 0.005f;
// Exponent of the normals' cosine: a 10° turn keeps about a third of the weight.
constexpr float normal_power = 64.0f;
// Squared difference of a guide's values at which its prefilter keeps e^-1 of the weight.
constexpr float sigma_guide_sq = 0.02f;

bool cancelled(const std::atomic<std::uint64_t>* cancel) noexcept
{
    return cancel && cancel->load(std::memory_order_relaxed) != 0;
}

float luminance(const float4& c) noexcept { return 0.2126f * c.x() + 0.7152f * c.y() + 0.0722f * c.z(); }

// r, g, b with non-finite lanes as 0 and the fourth lane 0.
float4 finite_rgb(const float4& c) noexcept
{
    alignas(16) float v[4];
    c.store(v);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(v[i]))
            v[i] = 0.0f;
    v[3] = 0.0f;
    return float4::load(v);
}

float4 unit_or_zero(const float4& n) noexcept
{
    const float4 v = finite_rgb(n);
    const float l2 = simd::dot3(v, v);
    return l2 > 1e-12f ? v * (1.0f / std::sqrt(l2)) : float4(0.0f);
}

// One image being filtered: the demodulated colour, its luminance variance and the guides.
struct filter_state_t {
    int width = 0, height = 0;
    std::vector<float4> irradiance, next_irradiance;
    std::vector<float> variance, next_variance;
    std::vector<float4> albedo;  // empty without an albedo guide
    std::vector<float4> normal;  // empty without a normal guide
};

template <class Body>
bool for_rows(int height, const std::atomic<std::uint64_t>* cancel, const Body& body)
{
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 8), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y) {
            if (cancelled(cancel))
                return;
            body(y);
        }
    });
    return !cancelled(cancel);
}

// Variance of the luminance over a (2r+1)² window around every pixel (clipped at the
// borders): the noise level that the luminance weights are measured against.
bool estimate_variance(filter_state_t& s, int radius, const std::atomic<std::uint64_t>* cancel)
{
    const int w = s.width, h = s.height;
    std::vector<float> lum(std::size_t(w) * h), lum_sq(lum.size());
    for (std::size_t i = 0; i < lum.size(); ++i) {
        lum[i] = luminance(s.irradiance[i]);
        lum_sq[i] = lum[i] * lum[i];
    }
    // Separable box sums: rows, then columns.
    std::vector<float> row_sum(lum.size()), row_sum_sq(lum.size());
    std::vector<int> row_count(lum.size());
    if (!for_rows(h, cancel, [&](int y) {
            for (int x = 0; x < w; ++x) {
                float a = 0, b = 0;
                int n = 0;
                for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k, ++n) {
                    a += lum[std::size_t(y) * w + k];
                    b += lum_sq[std::size_t(y) * w + k];
                }
                row_sum[std::size_t(y) * w + x] = a;
                row_sum_sq[std::size_t(y) * w + x] = b;
                row_count[std::size_t(y) * w + x] = n;
            }
        }))
        return false;
    return for_rows(h, cancel, [&](int y) {
        for (int x = 0; x < w; ++x) {
            float a = 0, b = 0;
            int n = 0;
            for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k) {
                a += row_sum[std::size_t(k) * w + x];
                b += row_sum_sq[std::size_t(k) * w + x];
                n += row_count[std::size_t(k) * w + x];
            }
            const float mean = a / float(n);
            s.variance[std::size_t(y) * w + x] = std::max(0.0f, b / float(n) - mean * mean);
        }
    });
}

// max(0, c)^64 by six squarings: the normal weight's falloff.
float normal_falloff(float c) noexcept
{
    float x = std::max(0.0f, c);
    for (int i = 0; i < 6; ++i)
        x *= x;
    return x;
}
static_assert(normal_power == 64.0f, "normal_falloff squares six times");

// Taps whose exponent exceeds this weigh less than e^-30: skipped.
constexpr float negligible_exponent = 30.0f;

// One à-trous iteration with taps `step` pixels apart.
bool atrous_iteration(filter_state_t& s, int step, float albedo_sq, const std::atomic<std::uint64_t>* cancel)
{
    const int w = s.width, h = s.height;
    const bool use_albedo = !s.albedo.empty(), use_normal = !s.normal.empty();
    const float inverse_albedo_sq = 1.0f / albedo_sq;
    std::vector<float> lum(s.irradiance.size());
    for (std::size_t i = 0; i < lum.size(); ++i)
        lum[i] = luminance(s.irradiance[i]);
    const bool done = for_rows(h, cancel, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t p = std::size_t(y) * w + x;
            const float lp = lum[p];
            // The noise deviation at p, smoothed over its 3×3 neighbourhood.
            float var = 0, var_weight = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= w || qy >= h)
                        continue;
                    const float k = (dx == 0 ? 0.5f : 0.25f) * (dy == 0 ? 0.5f : 0.25f);
                    var += k * s.variance[std::size_t(qy) * w + qx];
                    var_weight += k;
                }
            const float inverse_deviation = 1.0f / (sigma_luminance * std::sqrt(var / var_weight) + 1e-6f);
            const float4 ap = use_albedo ? s.albedo[p] : float4(0.0f);
            const float4 np = use_normal ? s.normal[p] : float4(0.0f);
            const bool p_has_normal = use_normal && simd::dot3(np, np) > 0;

            float4 sum(0.0f);
            float weight_sum = 0, variance_sum = 0;
            for (int j = 0; j < 5; ++j) {
                const int qy = y + (j - 2) * step;
                if (qy < 0 || qy >= h)
                    continue;
                for (int i = 0; i < 5; ++i) {
                    const int qx = x + (i - 2) * step;
                    if (qx < 0 || qx >= w)
                        continue;
                    const std::size_t q = std::size_t(qy) * w + qx;
                    float e = std::abs(lum[q] - lp) * inverse_deviation;
                    if (use_albedo) {
                        const float4 d = s.albedo[q] - ap;
                        e += simd::dot3(d, d) * inverse_albedo_sq;
                    }
                    if (e > negligible_exponent)
                        continue;
                    float weight = b3[i] * b3[j] * std::exp(-e);
                    if (p_has_normal) {
                        const float4& nq = s.normal[q];
                        // Pixels without a surface (no normal) are compared by colour only.
                        if (simd::dot3(nq, nq) > 0)
                            weight *= normal_falloff(simd::dot3(np, nq));
                    }
                    sum += s.irradiance[q] * weight;
                    weight_sum += weight;
                    variance_sum += weight * weight * s.variance[q];
                }
            }
            // The centre tap always has a positive weight.
            s.next_irradiance[p] = sum * (1.0f / weight_sum);
            s.next_variance[p] = variance_sum / (weight_sum * weight_sum);
        }
    });
    if (done) {
        s.irradiance.swap(s.next_irradiance);
        s.variance.swap(s.next_variance);
    }
    return done;
}

} // namespace

const char* denoiser_error_name(int code) noexcept
{
    switch (code) {
    case 1: return "OIDN_ERROR_UNKNOWN";
    case 2: return "OIDN_ERROR_INVALID_ARGUMENT";
    case 3: return "OIDN_ERROR_INVALID_OPERATION";
    case 4: return "OIDN_ERROR_OUT_OF_MEMORY";
    case 5: return "OIDN_ERROR_UNSUPPORTED_CPU";
    default: return "invalid error code";
    }
}

std::string denoiser_error_line(int code, const std::string& message)
{
    if (code == 0 || code == 6)
        return {};
    return std::string("OIDN: ") + denoiser_error_name(code) + " (" + message + ") ";
}

void denoiser_t::report(denoiser_error_t code, const std::string& message)
{
    m_error = code;
    const std::string line = denoiser_error_line(int(code), message);
    if (!line.empty())
        std::cout << line << std::endl;
}

bool denoiser_t::check(const void* color, const void* output, int width, int height)
{
    if (width < 0 || height < 0) {
        report(denoiser_error_t::invalid_argument, "invalid image dimensions");
        return false;
    }
    if (width > 0 && height > 0 && (!color || !output)) {
        report(denoiser_error_t::invalid_argument, "missing input or output image");
        return false;
    }
    return true;
}

bool denoiser_t::denoise(const float4* color, const float4* albedo, const float4* normal, float4* output, int width,
                         int height, const denoise_settings_t& settings, const std::atomic<std::uint64_t>* cancel)
{
    m_error = denoiser_error_t::none;
    if (!check(color, output, width, height))
        return false;
    if (width == 0 || height == 0)
        return true;
    try {
        const std::size_t n = std::size_t(width) * std::size_t(height);
        filter_state_t s;
        s.width = width;
        s.height = height;
        s.irradiance.resize(n);
        s.next_irradiance.resize(n);
        s.variance.resize(n);
        s.next_variance.resize(n);
        if (albedo)
            s.albedo.resize(n);
        if (normal)
            s.normal.resize(n);
        // Demodulate: the filter smooths irradiance, the albedo's detail is put back after.
        std::vector<float4> divisor(n, float4(1.0f));
        for (std::size_t i = 0; i < n; ++i) {
            if (albedo) {
                s.albedo[i] = simd::clamp(finite_rgb(albedo[i]), float4(0.0f), float4(1.0f));
                divisor[i] = simd::max(s.albedo[i], float4(albedo_floor));
            }
            if (normal)
                s.normal[i] = unit_or_zero(normal[i]);
            s.irradiance[i] = finite_rgb(color[i]) / divisor[i];
        }
        const bool high = settings.quality >= 6;
        if (!estimate_variance(s, high ? 3 : 2, cancel))
            return false;
        const float albedo_sq = settings.clean_aux ? sigma_albedo_sq_clean : sigma_albedo_sq;
        const int iterations = high ? 5 : 4;
        for (int k = 0, step = 1; k < iterations; ++k, step *= 2)
            if (!atrous_iteration(s, step, albedo_sq, cancel))
                return false;
        if (cancelled(cancel))
            return false;
        // Only now is the output written, so that an interrupted call leaves it as it was.
        for (std::size_t i = 0; i < n; ++i) {
            alignas(16) float v[4];
            (s.irradiance[i] * divisor[i]).store(v);
            float* out = reinterpret_cast<float*>(output + i);
            out[0] = v[0];
            out[1] = v[1];
            out[2] = v[2];
        }
        return true;
    } catch (const std::bad_alloc&) {
        report(denoiser_error_t::out_of_memory, "out of memory");
        return false;
    }
}

bool denoiser_t::prefilter(float4* image, int width, int height, const std::atomic<std::uint64_t>* cancel)
{
    m_error = denoiser_error_t::none;
    if (!check(image, image, width, height))
        return false;
    if (width == 0 || height == 0)
        return true;
    try {
        const std::size_t n = std::size_t(width) * std::size_t(height);
        std::vector<float4> a(n), b(n);
        for (std::size_t i = 0; i < n; ++i)
            a[i] = finite_rgb(image[i]);
        for (int step = 1; step <= 2; step *= 2) {
            const bool done = for_rows(height, cancel, [&](int y) {
                for (int x = 0; x < width; ++x) {
                    const std::size_t p = std::size_t(y) * width + x;
                    float4 sum(0.0f);
                    float weight_sum = 0;
                    for (int j = 0; j < 5; ++j) {
                        const int qy = y + (j - 2) * step;
                        if (qy < 0 || qy >= height)
                            continue;
                        for (int i = 0; i < 5; ++i) {
                            const int qx = x + (i - 2) * step;
                            if (qx < 0 || qx >= width)
                                continue;
                            const std::size_t q = std::size_t(qy) * width + qx;
                            const float4 d = a[q] - a[p];
                            const float weight = b3[i] * b3[j] * std::exp(-simd::dot3(d, d) / sigma_guide_sq);
                            sum += a[q] * weight;
                            weight_sum += weight;
                        }
                    }
                    b[p] = sum * (1.0f / weight_sum);
                }
            });
            if (!done)
                return false;
            a.swap(b);
        }
        for (std::size_t i = 0; i < n; ++i) {
            alignas(16) float v[4];
            a[i].store(v);
            float* out = reinterpret_cast<float*>(image + i);
            out[0] = v[0];
            out[1] = v[1];
            out[2] = v[2];
        }
        return true;
    } catch (const std::bad_alloc&) {
        report(denoiser_error_t::out_of_memory, "out of memory");
        return false;
    }
}

} // namespace VORTA_NS
