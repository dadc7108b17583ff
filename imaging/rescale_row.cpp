/*
 * Holds the scalar and SSE row kernels and the table that maps a SIMD tag and a lane count to a
 * kernel, the AVX kernels included. Every kernel accumulates each lane as v * w + a in tap order,
 * which keeps their outputs equal bit for bit.
 */
#include "imaging/rescale_row.h"

#include <cstddef>

#include <emmintrin.h>

namespace gilext::detail {

namespace {

template <int L>
void rescale_row_scalar(const rescale_row& row)
{
    const auto* taps = static_cast<const rescale_tap_entry<L>*>(row.taps);
    for (int x = 0; x < row.out_width; ++x) {
        float a[L] = {};
        for (int k = 0; k < 4; ++k) {
            const int j = row.columns[4 * x + k];
            if (j < 0) continue;
            const float* v = row.in + std::ptrdiff_t(j) * L;
            for (int l = 0; l < L; ++l) a[l] = v[l] * taps[x].w[k][l] + a[l];
        }
        for (int l = 0; l < L; ++l) row.out[std::ptrdiff_t(x) * L + l] = a[l];
    }
}

void rescale_row_sse_4(const rescale_row& row)
{
    const auto* taps = static_cast<const rescale_tap_entry<4>*>(row.taps);
    for (int x = 0; x < row.out_width; ++x) {
        __m128 a = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k) {
            const int j = row.columns[4 * x + k];
            if (j < 0) continue;
            // The tap load may be aligned because 4-lane tap entries are 16-byte aligned; source
            // pixels are loaded unaligned.
            a = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(row.in + std::ptrdiff_t(j) * 4), _mm_load_ps(taps[x].w[k])), a);
        }
        _mm_storeu_ps(row.out + std::ptrdiff_t(x) * 4, a);
    }
}

} // namespace

rescale_row_kernel rescale_row_kernel_for(int simd, int lanes)
{
    switch (simd) {
    case 2: return lanes == 1 ? &rescale_row_avx_1 : lanes == 3 ? &rescale_row_avx_3 : &rescale_row_avx_4;
    // At tag 1 only four lanes have an SSE kernel; one and three lanes fall back to the scalar
    // loop.
    case 1: return lanes == 1 ? &rescale_row_scalar<1> : lanes == 3 ? &rescale_row_scalar<3> : &rescale_row_sse_4;
    default: return lanes == 1 ? &rescale_row_scalar<1> : lanes == 3 ? &rescale_row_scalar<3> : &rescale_row_scalar<4>;
    }
}

} // namespace gilext::detail
