#include "integrators/denoiser.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <utility>

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace VORTA_NS {

using simd::float4;

namespace {

// The fewest rows a worker takes at once: every pass over the planes is a row-parallel
// loop, and the preview's small films must still spread over every worker.
constexpr int rows_per_task = 2;

// The 5-tap B3-spline kernel of the à-trous transform.
constexpr float b3[5] = {1.0f / 16, 1.0f / 4, 3.0f / 8, 1.0f / 4, 1.0f / 16};

// Smallest albedo the colour is divided by: darker albedo (the background has none) keeps
// its colour nearly as it is.
constexpr float albedo_floor = 0.01f;
// Luminance differences are measured in local noise deviations; 4 lets differences of a
// few deviations through and stops at real edges.
constexpr float sigma_luminance = 4.0f;
// The variance the luminance weights use is at most this multiple of the pixels' own
// sample noise (see cap_variance_by_noise).
constexpr float noise_cap_scale = 1.0f;
// Squared rgb distance of albedos at which a tap keeps e^-1 of its weight.
constexpr float sigma_albedo_sq = 0.01f;
constexpr float sigma_albedo_sq_clean = 0.005f;
// Exponent of the normals' cosine: a 10° turn keeps about a third of the weight.
constexpr float normal_power = 64.0f;
// Squared difference of a guide's values at which its prefilter keeps e^-1 of the weight.
constexpr float sigma_guide_sq = 0.02f;
// Taps whose exponent exceeds this weigh less than e^-30: skipped.
constexpr float negligible_exponent = 30.0f;

// The widest tap reaches 2 × 16 pixels (the last iteration at quality 6).
constexpr int max_step = 16;
constexpr int pad = 2 * max_step;

bool cancelled(const std::atomic<std::uint64_t>* cancel) noexcept
{
    return cancel && cancel->load(std::memory_order_relaxed) != 0;
}

float luminance(float r, float g, float b) noexcept { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
template <class V>
V luminance(const V& r, const V& g, const V& b) noexcept
{
    return V(0.2126f) * r + V(0.7152f) * g + V(0.0722f) * b;
}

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

#if defined(__AVX__)
// Eight lanes in the AVX build: the operations of simd::float4 that the filter's kernels
// use, over 256-bit registers (AVX without AVX2 has float operations only).
struct float8 {
    __m256 v;

    float8() noexcept : v(_mm256_setzero_ps()) {}
    float8(__m256 x) noexcept : v(x) {}
    explicit float8(float s) noexcept : v(_mm256_set1_ps(s)) {}

    static float8 loadu(const float* p) noexcept { return _mm256_loadu_ps(p); }
    void storeu(float* p) const noexcept { _mm256_storeu_ps(p, v); }
    operator __m256() const noexcept { return v; }

    // clang-format off
    float8& operator+=(const float8& b) noexcept { v = _mm256_add_ps(v, b.v); return *this; }
    float8& operator*=(const float8& b) noexcept { v = _mm256_mul_ps(v, b.v); return *this; }
    // clang-format on
};

inline float8 operator+(const float8& a, const float8& b) noexcept { return _mm256_add_ps(a, b); }
inline float8 operator-(const float8& a, const float8& b) noexcept { return _mm256_sub_ps(a, b); }
inline float8 operator*(const float8& a, const float8& b) noexcept { return _mm256_mul_ps(a, b); }
inline float8 operator/(const float8& a, const float8& b) noexcept { return _mm256_div_ps(a, b); }
inline float8 operator-(const float8& a) noexcept { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
inline float8 operator&(const float8& a, const float8& b) noexcept { return _mm256_and_ps(a, b); }
// Comparisons: all-ones lanes where true, false with a NaN operand.
inline float8 operator<(const float8& a, const float8& b) noexcept { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
inline float8 operator<=(const float8& a, const float8& b) noexcept { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
inline float8 operator>=(const float8& a, const float8& b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
inline float8 operator==(const float8& a, const float8& b) noexcept { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
// b in a lane where either operand is NaN, as simd::max.
inline float8 max(const float8& a, const float8& b) noexcept { return _mm256_max_ps(a, b); }
inline float8 abs(const float8& a) noexcept { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
inline float8 sqrt(const float8& a) noexcept { return _mm256_sqrt_ps(a); }
inline float8 select(const float8& mask, const float8& a, const float8& b) noexcept
{
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}
inline float8 lane_index(const float8&) noexcept { return _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7); }
// The nearest integer of |a| < 2^31, as a float.
inline float8 round_integer(const float8& a) noexcept { return _mm256_cvtepi32_ps(_mm256_cvtps_epi32(a)); }
// 2^n for integer n in [-126, 127].
inline float8 power_of_two(const float8& n) noexcept
{
    return _mm256_castsi256_ps(_mm256_cvttps_epi32((n + float8(127.0f)) * float8(8388608.0f)));
}

using vfloat = float8;
#else
using vfloat = float4;
#endif

inline float4 lane_index(const float4&) noexcept { return float4(0.0f, 1.0f, 2.0f, 3.0f); }
inline float4 round_integer(const float4& a) noexcept { return simd::to_float(simd::to_int_round(a)); }
inline float4 power_of_two(const float4& n) noexcept
{
    return simd::as_float(simd::to_int_trunc((n + float4(127.0f)) * float4(8388608.0f)));
}

// The filter's kernels work on `lanes` pixels of a row at a time.
constexpr int lanes = int(sizeof(vfloat) / sizeof(float));
const vfloat all_lanes = vfloat(0.0f) == vfloat(0.0f);

// e^-e for e ≥ 0 within a few ulp: e^-e = 2^n · e^r with n = round(-e / ln 2), |r| ≤ ln 2 / 2,
// and e^r by its minimax polynomial (Cephes' expf). 0 where e^-e leaves the normal floats
// (e > 87.3) and for NaN.
[[gnu::always_inline]] inline vfloat exp_neg(const vfloat& e) noexcept
{
    constexpr float ln_min_normal = 87.33654f;
    const vfloat x = max(-e, vfloat(-ln_min_normal));
    const vfloat fn = round_integer(x * vfloat(1.44269504088896341f));
    // ln 2 split in two so that n · ln2_hi is exact.
    const vfloat r = x - fn * vfloat(0.693359375f) - fn * vfloat(-2.12194440e-4f);
    vfloat p(1.9875691500e-4f);
    p = p * r + vfloat(1.3981999507e-3f);
    p = p * r + vfloat(8.3334519073e-3f);
    p = p * r + vfloat(4.1665795894e-2f);
    p = p * r + vfloat(1.6666665459e-1f);
    p = p * r + vfloat(5.0000001201e-1f);
    const vfloat er = p * (r * r) + r + vfloat(1.0f);
    return select(e < vfloat(ln_min_normal), er * power_of_two(fn), vfloat(0.0f));
}

// max(0, c)^64 by six squarings: the normal weight's falloff. Cosines below 1/4 give less
// than 2^-128 and are taken as 0, which keeps denormal arithmetic out of the sums.
[[gnu::always_inline]] inline vfloat normal_falloff(const vfloat& c) noexcept
{
    vfloat x = max(vfloat(0.0f), c);
    const vfloat significant = x >= vfloat(0.25f);
    for (int i = 0; i < 6; ++i)
        x = x * x;
    return x & significant;
}
static_assert(normal_power == 64.0f, "normal_falloff squares six times");

// Images are filtered as planes of floats, one per channel. Every row carries `pad`
// columns of zeros on either side (and more on the right to fill the last group of
// `lanes`), so that taps beyond an edge read finite memory. Invariant: no pass
// writes outside the columns 0 … width-1, so the padding stays zero.
struct grid_t {
    int width = 0, height = 0;
    std::size_t stride = 0;     // floats per padded row
    std::size_t plane_size = 0; // floats per plane

    grid_t(int w, int h)
        : width(w), height(h), stride(std::size_t(pad) + std::size_t((w + lanes - 1) / lanes * lanes) + pad),
          plane_size((stride * std::size_t(h) + 15) & ~std::size_t(15))
    {
    }
    // x may lie up to `pad` columns beyond either edge.
    std::size_t at(int x, int y) const noexcept { return std::size_t(y) * stride + std::size_t(pad + x); }
};

// clang-format off
enum plane_id : int {
    red, green, blue,                 // the demodulated colour (irradiance) being filtered
    next_red, next_green, next_blue,  // the result of the running iteration
    variance, next_variance,          // the luminance variance of the colour
    lum, next_lum,                    // the luminance of the colour
    albedo_r, albedo_g, albedo_b,     // the albedo guide, clamped to [0, 1]
    normal_x, normal_y, normal_z,     // the normal guide, unit or zero
    normal_set,                       // all bits set where the pixel has a normal, else 0
    plane_count
    // clang-format on
};

// The scratch planes of one call; an iteration writes the next_ planes, then swaps.
struct planes_t {
    float* p[plane_count];

    planes_t(float* base, const grid_t& g)
    {
        for (int k = 0; k < plane_count; ++k)
            p[k] = base + std::size_t(k) * g.plane_size;
    }
    float* operator[](int k) const noexcept { return p[k]; }
    void swap_iteration() noexcept
    {
        std::swap(p[red], p[next_red]);
        std::swap(p[green], p[next_green]);
        std::swap(p[blue], p[next_blue]);
        std::swap(p[variance], p[next_variance]);
        std::swap(p[lum], p[next_lum]);
    }
};

vfloat load(const float* plane, std::size_t i) noexcept { return vfloat::loadu(plane + i); }

// Stores the first `count` lanes (all of them when count ≥ lanes).
void store(float* plane, std::size_t i, const vfloat& v, int count) noexcept
{
    if (count >= lanes) {
        v.storeu(plane + i);
        return;
    }
    float first[lanes];
    v.storeu(first);
    std::memcpy(plane + i, first, sizeof(float) * std::size_t(count));
}

// Lanes of the group at column x whose column x + offset lies in the image.
vfloat columns_inside(const grid_t& g, int x, int offset) noexcept
{
    const vfloat qx = lane_index(vfloat()) + vfloat(float(x + offset));
    return (qx >= vfloat(0.0f)) & (qx < vfloat(float(g.width)));
}

template <class Body>
bool for_rows(int height, const std::atomic<std::uint64_t>* cancel, const Body& body)
{
    tbb::parallel_for(tbb::blocked_range<int>(0, height, rows_per_task), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y) {
            if (cancelled(cancel))
                return;
            body(y);
        }
    });
    return !cancelled(cancel);
}

// One row of an à-trous pass with taps `step` pixels apart, `lanes` pixels at a time. Taps
// in rows outside the image are skipped, taps in columns outside it get the mask 0; the
// weights see the taps in the kernel's row order. Taps is the filter's weighing and
// accumulation: begin(x, y), add(q, kernel weight, mask), end(x, y, lanes in the image).
template <class Taps>
void atrous_row(const grid_t& g, int y, int step, Taps& taps)
{
    for (int x = 0; x < g.width; x += lanes) {
        taps.begin(x, y);
        const bool inside = x - 2 * step >= 0 && x + lanes - 1 + 2 * step < g.width;
        for (int j = 0; j < 5; ++j) {
            const int qy = y + (j - 2) * step;
            if (qy < 0 || qy >= g.height)
                continue;
            for (int i = 0; i < 5; ++i) {
                const int dx = (i - 2) * step;
                taps.add(g.at(x + dx, qy), b3[i] * b3[j], inside ? all_lanes : columns_inside(g, x, dx));
            }
        }
        taps.end(x, y, g.width - x);
    }
}

// The colour filter's taps: weighed by luminance relative to the local noise deviation,
// by albedo and by normal, accumulating colour, weight and the variance of the result.
template <bool use_albedo, bool use_normal>
struct colour_taps_t {
    const grid_t& g;
    const planes_t& s;
    const float inverse_albedo_sq;

    colour_taps_t(const grid_t& grid, const planes_t& planes, float albedo_sq) noexcept
        : g(grid), s(planes), inverse_albedo_sq(1.0f / albedo_sq)
    {
    }

    vfloat lp, inverse_deviation, ar, ag, ab, nx, ny, nz, p_has_normal;
    vfloat sr, sg, sb, weight_sum, variance_sum;

    // The noise deviation at the group, smoothed over its 3×3 neighbourhood.
    vfloat smoothed_deviation_inverse(int x, int y) const noexcept
    {
        vfloat var(0.0f), var_weight(0.0f);
        for (int dy = -1; dy <= 1; ++dy) {
            const int qy = y + dy;
            if (qy < 0 || qy >= g.height)
                continue;
            for (int dx = -1; dx <= 1; ++dx) {
                const float k = (dx == 0 ? 0.5f : 0.25f) * (dy == 0 ? 0.5f : 0.25f);
                const vfloat kq = vfloat(k) & columns_inside(g, x, dx);
                var += kq * load(s[variance], g.at(x + dx, qy));
                var_weight += kq;
            }
        }
        return vfloat(1.0f) / (vfloat(sigma_luminance) * sqrt(var / var_weight) + vfloat(1e-6f));
    }

    void begin(int x, int y) noexcept
    {
        const std::size_t p = g.at(x, y);
        lp = load(s[lum], p);
        inverse_deviation = smoothed_deviation_inverse(x, y);
        if (use_albedo) {
            ar = load(s[albedo_r], p);
            ag = load(s[albedo_g], p);
            ab = load(s[albedo_b], p);
        }
        if (use_normal) {
            nx = load(s[normal_x], p);
            ny = load(s[normal_y], p);
            nz = load(s[normal_z], p);
            p_has_normal = load(s[normal_set], p);
        }
        sr = sg = sb = weight_sum = variance_sum = vfloat(0.0f);
    }

    void add(std::size_t q, float kernel, const vfloat& inside) noexcept
    {
        vfloat e = abs(load(s[lum], q) - lp) * inverse_deviation;
        if (use_albedo) {
            const vfloat dr = load(s[albedo_r], q) - ar, dg = load(s[albedo_g], q) - ag, db = load(s[albedo_b], q) - ab;
            e += (dr * dr + dg * dg + db * db) * vfloat(inverse_albedo_sq);
        }
        const vfloat used = inside & (e <= vfloat(negligible_exponent));
        vfloat weight = (vfloat(kernel) * exp_neg(e)) & used;
        if (use_normal) {
            // Pixels without a surface (no normal) are compared by colour only.
            const vfloat both = p_has_normal & load(s[normal_set], q);
            const vfloat c = nx * load(s[normal_x], q) + ny * load(s[normal_y], q) + nz * load(s[normal_z], q);
            weight *= select(both, normal_falloff(c), vfloat(1.0f));
        }
        sr += load(s[red], q) * weight;
        sg += load(s[green], q) * weight;
        sb += load(s[blue], q) * weight;
        weight_sum += weight;
        variance_sum += weight * weight * load(s[variance], q);
    }

    // The centre tap always has a positive weight.
    void end(int x, int y, int count) noexcept
    {
        const std::size_t p = g.at(x, y);
        const vfloat normalise = vfloat(1.0f) / weight_sum;
        const vfloat r = sr * normalise, gr = sg * normalise, b = sb * normalise;
        store(s[next_red], p, r, count);
        store(s[next_green], p, gr, count);
        store(s[next_blue], p, b, count);
        store(s[next_variance], p, variance_sum / (weight_sum * weight_sum), count);
        store(s[next_lum], p, luminance(r, gr, b), count);
    }
};

// The guide prefilter's taps: weighed by the guide's own rgb distance.
struct guide_taps_t {
    const grid_t& g;
    const planes_t& s;

    guide_taps_t(const grid_t& grid, const planes_t& planes) noexcept : g(grid), s(planes) {}

    vfloat pr, pg, pb, sr, sg, sb, weight_sum;

    void begin(int x, int y) noexcept
    {
        const std::size_t p = g.at(x, y);
        pr = load(s[red], p);
        pg = load(s[green], p);
        pb = load(s[blue], p);
        sr = sg = sb = weight_sum = vfloat(0.0f);
    }

    void add(std::size_t q, float kernel, const vfloat& inside) noexcept
    {
        const vfloat qr = load(s[red], q), qg = load(s[green], q), qb = load(s[blue], q);
        const vfloat dr = qr - pr, dg = qg - pg, db = qb - pb;
        const vfloat weight = (vfloat(kernel) * exp_neg((dr * dr + dg * dg + db * db) / vfloat(sigma_guide_sq))) &
                              inside;
        sr += qr * weight;
        sg += qg * weight;
        sb += qb * weight;
        weight_sum += weight;
    }

    void end(int x, int y, int count) noexcept
    {
        const std::size_t p = g.at(x, y);
        const vfloat normalise = vfloat(1.0f) / weight_sum;
        store(s[next_red], p, sr * normalise, count);
        store(s[next_green], p, sg * normalise, count);
        store(s[next_blue], p, sb * normalise, count);
    }
};

template <class Taps>
bool atrous_pass(const grid_t& g, int step, const std::atomic<std::uint64_t>* cancel, const Taps& prototype)
{
    return for_rows(g.height, cancel, [&](int y) {
        Taps taps = prototype;
        atrous_row(g, y, step, taps);
    });
}

// Variance of the luminance over a (2r+1)² window around every pixel (clipped at the
// borders): the noise level that the luminance weights are measured against. Separable
// box sums, rows then columns; the next_ colour planes serve as scratch.
bool estimate_variance(const grid_t& g, const planes_t& s, int radius, const std::atomic<std::uint64_t>* cancel)
{
    const int w = g.width, h = g.height;
    float* const row_sum = s[next_red];
    float* const row_sum_sq = s[next_green];
    float* const column_sum = s[next_blue];
    const float* const l = s[lum];
    if (!for_rows(h, cancel, [&](int y) {
            for (int x = 0; x < w; ++x) {
                float a = 0, b = 0;
                for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k) {
                    const float lk = l[g.at(k, y)];
                    a += lk;
                    b += lk * lk;
                }
                row_sum[g.at(x, y)] = a;
                row_sum_sq[g.at(x, y)] = b;
            }
        }))
        return false;
    return for_rows(h, cancel, [&](int y) {
        float* const a = column_sum + g.at(0, y);
        float* const b = s[variance] + g.at(0, y);
        std::fill(a, a + w, 0.0f);
        std::fill(b, b + w, 0.0f);
        const int y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
        for (int k = y0; k <= y1; ++k) {
            const float* const ra = row_sum + g.at(0, k);
            const float* const rb = row_sum_sq + g.at(0, k);
            for (int x = 0; x < w; ++x) {
                a[x] += ra[x];
                b[x] += rb[x];
            }
        }
        for (int x = 0; x < w; ++x) {
            const int n = (std::min(w - 1, x + radius) - std::max(0, x - radius) + 1) * (y1 - y0 + 1);
            const float mean = a[x] / float(n);
            b[x] = std::max(0.0f, b[x] / float(n) - mean * mean);
        }
    });
}

// The sample noise of every pixel (the luminance variance of its mean), divided by the
// albedo as the colour is, into the next_variance plane: the square of the ratio of the
// demodulated to the given luminance (or of the divisor's luminance on black). Unknown
// (non-finite or negative) noise is +inf; noise-free pixels keep 0.
void demodulate_noise(const grid_t& g, const planes_t& s, const float4* color, const float* noise, bool has_albedo)
{
    tbb::parallel_for(tbb::blocked_range<int>(0, g.height, rows_per_task), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y)
            for (int x = 0; x < g.width; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(g.width) + std::size_t(x), p = g.at(x, y);
                const float n = noise[i];
                if (!(std::isfinite(n) && n >= 0.0f)) {
                    s[next_variance][p] = std::numeric_limits<float>::infinity();
                    continue;
                }
                const float4 c = finite_rgb(color[i]);
                const float given = luminance(c.x(), c.y(), c.z());
                const float divisor = has_albedo ? luminance(std::max(s[albedo_r][p], albedo_floor),
                                                             std::max(s[albedo_g][p], albedo_floor),
                                                             std::max(s[albedo_b][p], albedo_floor))
                                                 : 1.0f;
                const float scale = given > 0.0f ? s[lum][p] / given : 1.0f / divisor;
                s[next_variance][p] = n * scale * scale;
            }
    });
}

// Caps the variance plane by the pixels' own sample noise: a difference the samples cannot
// explain is a feature of the image, not noise, and is kept however sharp it is, so the
// published image approaches the unfiltered one as the render converges. The cap is the
// mean noise over the same window as the variance (pixels known to be noise-free left out),
// so that a pixel whose few samples happened to agree is still filtered with its
// neighbours; where the noise of a pixel in the window is unknown, nothing is capped.
bool cap_variance_by_noise(const grid_t& g, const planes_t& s, int radius, const std::atomic<std::uint64_t>* cancel)
{
    const int w = g.width, h = g.height;
    float* const row_sum = s[next_red];
    float* const row_count = s[next_green];
    const float* const noise = s[next_variance];
    if (!for_rows(h, cancel, [&](int y) {
            for (int x = 0; x < w; ++x) {
                float a = 0, n = 0;
                for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k) {
                    const float v = noise[g.at(k, y)];
                    if (v > 0.0f) {
                        a += v;
                        n += 1.0f;
                    }
                }
                row_sum[g.at(x, y)] = a;
                row_count[g.at(x, y)] = n;
            }
        }))
        return false;
    return for_rows(h, cancel, [&](int y) {
        const int y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
        for (int x = 0; x < w; ++x) {
            float a = 0, n = 0;
            for (int k = y0; k <= y1; ++k) {
                a += row_sum[g.at(x, k)];
                n += row_count[g.at(x, k)];
            }
            if (n > 0.0f && std::isfinite(a)) {
                float& v = s[variance][g.at(x, y)];
                v = std::min(v, noise_cap_scale * a / n);
            }
        }
    });
}

// Reads the inputs into the planes: the guides cleaned, the colour divided by the
// albedo (the filter smooths irradiance, the albedo's detail is put back after).
void demodulate(const grid_t& g, const planes_t& s, const float4* color, const float4* albedo, const float4* normal)
{
    tbb::parallel_for(tbb::blocked_range<int>(0, g.height, rows_per_task), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y)
            for (int x = 0; x < g.width; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(g.width) + std::size_t(x), p = g.at(x, y);
                float4 divisor(1.0f);
                if (albedo) {
                    const float4 a = simd::clamp(finite_rgb(albedo[i]), float4(0.0f), float4(1.0f));
                    s[albedo_r][p] = a.x();
                    s[albedo_g][p] = a.y();
                    s[albedo_b][p] = a.z();
                    divisor = simd::max(a, float4(albedo_floor));
                }
                if (normal) {
                    const float4 n = unit_or_zero(normal[i]);
                    s[normal_x][p] = n.x();
                    s[normal_y][p] = n.y();
                    s[normal_z][p] = n.z();
                    s[normal_set][p] = simd::dot3(n, n) > 0 ? std::bit_cast<float>(~0u) : 0.0f;
                }
                const float4 c = finite_rgb(color[i]) / divisor;
                s[red][p] = c.x();
                s[green][p] = c.y();
                s[blue][p] = c.z();
                s[lum][p] = luminance(c.x(), c.y(), c.z());
            }
    });
}

// Writes r, g, b of the filtered planes, times `divisor` of each pixel, into `out`; a pixel
// whose `noise` is 0 gets its own r, g, b from `color` instead (read before `out` is written,
// so out may be color).
template <class Divisor>
void write_rgb(const grid_t& g, const planes_t& s, float4* out, const Divisor& divisor, const float4* color = nullptr,
               const float* noise = nullptr)
{
    tbb::parallel_for(tbb::blocked_range<int>(0, g.height, rows_per_task), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y)
            for (int x = 0; x < g.width; ++x) {
                const std::size_t p = g.at(x, y);
                const std::size_t i = std::size_t(y) * std::size_t(g.width) + std::size_t(x);
                float* const o = reinterpret_cast<float*>(out + i);
                if (noise && noise[i] == 0.0f) {
                    const float4 c = color[i];
                    o[0] = c.x();
                    o[1] = c.y();
                    o[2] = c.z();
                    continue;
                }
                o[0] = s[red][p] * divisor(albedo_r, p);
                o[1] = s[green][p] * divisor(albedo_g, p);
                o[2] = s[blue][p] * divisor(albedo_b, p);
            }
    });
}

template <bool use_albedo, bool use_normal>
bool filter_colour(const grid_t& g, planes_t& s, int iterations, float albedo_sq,
                   const std::atomic<std::uint64_t>* cancel)
{
    for (int k = 0, step = 1; k < iterations; ++k, step *= 2) {
        if (!atrous_pass(g, step, cancel, colour_taps_t<use_albedo, use_normal>(g, s, albedo_sq)))
            return false;
        s.swap_iteration();
    }
    return true;
}

} // namespace

const char* denoiser_error_name(int code) noexcept
{
    switch (code) {
    case 1:
        return "OIDN_ERROR_UNKNOWN";
    case 2:
        return "OIDN_ERROR_INVALID_ARGUMENT";
    case 3:
        return "OIDN_ERROR_INVALID_OPERATION";
    case 4:
        return "OIDN_ERROR_OUT_OF_MEMORY";
    case 5:
        return "OIDN_ERROR_UNSUPPORTED_CPU";
    default:
        return "invalid error code";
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

void denoiser_t::prepare_planes(int width, int height)
{
    if (width == m_plane_width && height == m_plane_height)
        return;
    const grid_t g(width, height);
    const std::size_t floats = g.plane_size * plane_count;
    m_plane_width = m_plane_height = 0;
    if (floats > m_plane_capacity) {
        m_planes.reset();
        m_plane_capacity = 0;
        // Not zeroed: the passes write the image's columns before they read them.
        m_planes = std::make_unique_for_overwrite<float[]>(floats);
        m_plane_capacity = floats;
    }
    // A new size moves the padding: zero it.
    tbb::parallel_for(tbb::blocked_range<int>(0, plane_count * height, 64), [&](const tbb::blocked_range<int>& rows) {
        for (int k = rows.begin(); k < rows.end(); ++k) {
            float* const row = m_planes.get() + std::size_t(k / height) * g.plane_size +
                               std::size_t(k % height) * g.stride;
            std::fill(row, row + pad, 0.0f);
            std::fill(row + pad + width, row + g.stride, 0.0f);
        }
    });
    m_plane_width = width;
    m_plane_height = height;
}

template <class Work>
bool denoiser_t::run(const void* input, const void* output, int width, int height, const Work& work)
{
    m_error = denoiser_error_t::none;
    if (!check(input, output, width, height))
        return false;
    if (width == 0 || height == 0)
        return true;
    try {
        prepare_planes(width, height);
        return work(m_planes.get());
    } catch (const std::bad_alloc&) {
        report(denoiser_error_t::out_of_memory, "out of memory");
        return false;
    }
}

bool denoiser_t::denoise(const float4* color, const float4* albedo, const float4* normal, float4* output, int width,
                         int height, const denoise_settings_t& settings, const std::atomic<std::uint64_t>* cancel)
{
    return run(color, output, width, height, [&](float* scratch) {
        const grid_t g(width, height);
        planes_t s(scratch, g);
        demodulate(g, s, color, albedo, normal);
        const bool high = settings.quality >= 6;
        const int window = high ? 3 : 2;
        if (!estimate_variance(g, s, window, cancel))
            return false;
        if (settings.noise) {
            demodulate_noise(g, s, color, settings.noise, albedo != nullptr);
            if (!cap_variance_by_noise(g, s, window, cancel))
                return false;
        }
        const float albedo_sq = settings.clean_aux ? sigma_albedo_sq_clean : sigma_albedo_sq;
        const int iterations = high ? 5 : 4;
        const bool done = albedo ? (normal ? filter_colour<true, true>(g, s, iterations, albedo_sq, cancel)
                                           : filter_colour<true, false>(g, s, iterations, albedo_sq, cancel))
                                 : (normal ? filter_colour<false, true>(g, s, iterations, albedo_sq, cancel)
                                           : filter_colour<false, false>(g, s, iterations, albedo_sq, cancel));
        if (!done || cancelled(cancel))
            return false;
        // Only now is the output written, so that an interrupted call leaves it as it was.
        if (albedo)
            write_rgb(
                g, s, output, [&](int channel, std::size_t p) { return std::max(s[channel][p], albedo_floor); }, color,
                settings.noise);
        else
            write_rgb(
                g, s, output, [](int, std::size_t) { return 1.0f; }, color, settings.noise);
        return true;
    });
}

bool denoiser_t::prefilter(float4* image, int width, int height, const std::atomic<std::uint64_t>* cancel)
{
    return run(image, image, width, height, [&](float* scratch) {
        const grid_t g(width, height);
        planes_t s(scratch, g);
        tbb::parallel_for(tbb::blocked_range<int>(0, height, rows_per_task), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y)
                for (int x = 0; x < width; ++x) {
                    const float4 v = finite_rgb(image[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
                    s[red][g.at(x, y)] = v.x();
                    s[green][g.at(x, y)] = v.y();
                    s[blue][g.at(x, y)] = v.z();
                }
        });
        for (int step = 1; step <= 2; step *= 2) {
            if (!atrous_pass(g, step, cancel, guide_taps_t(g, s)))
                return false;
            s.swap_iteration();
        }
        write_rgb(g, s, image, [](int, std::size_t) { return 1.0f; });
        return true;
    });
}

} // namespace VORTA_NS
