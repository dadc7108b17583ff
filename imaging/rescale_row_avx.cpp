// The resampler's row kernels for processors with AVX (SIMD level 2). This file is compiled
// with -mavx: it includes nothing but the row record and the intrinsics, and everything it
// defines besides the three entry points has internal linkage, so that no AVX code can stand
// in for a baseline function elsewhere. Its helpers carry "_avx" in their names too: an
// unoptimised build keeps them as functions of their own, and the check of the baseline build
// for VEX code tells the dispatched kernels by that name.

#include "imaging/rescale_row.h"

#include <immintrin.h>

#include <cstddef>

namespace gilext::detail {

namespace {

// One weight per tap (gray): eight destination columns at a time would need gathers; the
// scalar loop under VEX encoding is as fast for the four taps.
inline void row_1_avx(const rescale_row& row)
{
    const auto* w = static_cast<const float*>(row.taps); // 4 floats per column
    for (int x = 0; x < row.out_width; ++x) {
        float a = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const int j = row.columns[4 * x + k];
            if (j < 0) continue;
            a = row.in[j] * w[4 * x + k] + a;
        }
        row.out[x] = a;
    }
}

inline void row_3_avx(const rescale_row& row)
{
    const auto* w = static_cast<const float*>(row.taps); // 4 taps of 3 floats per column
    for (int x = 0; x < row.out_width; ++x) {
        float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        const float* wx = w + 12 * std::ptrdiff_t(x);
        for (int k = 0; k < 4; ++k) {
            const int j = row.columns[4 * x + k];
            if (j < 0) continue;
            const float* v = row.in + 3 * std::ptrdiff_t(j);
            a0 = v[0] * wx[3 * k] + a0;
            a1 = v[1] * wx[3 * k + 1] + a1;
            a2 = v[2] * wx[3 * k + 2] + a2;
        }
        float* o = row.out + 3 * std::ptrdiff_t(x);
        o[0] = a0;
        o[1] = a1;
        o[2] = a2;
    }
}

// Two destination pixels per 256-bit register: lanes 0-3 the even column, 4-7 the odd one.
// Each lane still sees a = v * w + a in tap order, and a dropped tap adds nothing.
inline void row_4_avx(const rescale_row& row)
{
    const auto* w = static_cast<const float*>(row.taps); // 4 taps of 4 floats per column
    int x = 0;
    for (; x + 1 < row.out_width; x += 2) {
        __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k) {
            const int j0 = row.columns[4 * x + k], j1 = row.columns[4 * (x + 1) + k];
            if (j0 >= 0 && j1 >= 0) {
                const __m256 v = _mm256_set_m128(_mm_loadu_ps(row.in + 4 * std::ptrdiff_t(j1)), _mm_loadu_ps(row.in + 4 * std::ptrdiff_t(j0)));
                const __m256 t = _mm256_set_m128(_mm_load_ps(w + 16 * std::ptrdiff_t(x + 1) + 4 * k), _mm_load_ps(w + 16 * std::ptrdiff_t(x) + 4 * k));
                const __m256 a = _mm256_add_ps(_mm256_mul_ps(v, t), _mm256_set_m128(a1, a0));
                a0 = _mm256_castps256_ps128(a);
                a1 = _mm256_extractf128_ps(a, 1);
            } else {
                if (j0 >= 0) a0 = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(row.in + 4 * std::ptrdiff_t(j0)), _mm_load_ps(w + 16 * std::ptrdiff_t(x) + 4 * k)), a0);
                if (j1 >= 0) a1 = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(row.in + 4 * std::ptrdiff_t(j1)), _mm_load_ps(w + 16 * std::ptrdiff_t(x + 1) + 4 * k)), a1);
            }
        }
        _mm256_storeu_ps(row.out + 4 * std::ptrdiff_t(x), _mm256_set_m128(a1, a0));
    }
    for (; x < row.out_width; ++x) {
        __m128 a = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k) {
            const int j = row.columns[4 * x + k];
            if (j < 0) continue;
            a = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(row.in + 4 * std::ptrdiff_t(j)), _mm_load_ps(w + 16 * std::ptrdiff_t(x) + 4 * k)), a);
        }
        _mm_storeu_ps(row.out + 4 * std::ptrdiff_t(x), a);
    }
}

} // namespace

void rescale_row_avx_1(const rescale_row& row) { row_1_avx(row); }
void rescale_row_avx_3(const rescale_row& row) { row_3_avx(row); }
void rescale_row_avx_4(const rescale_row& row) { row_4_avx(row); }

} // namespace gilext::detail
