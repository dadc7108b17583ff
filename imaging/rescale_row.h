#pragma once

// The inner loop of the four-tap resampler over one row of float lanes: for every destination
// column x, a = 0, then for each of the four taps whose source column is not dropped,
// a = v * w + a, lane by lane in tap order. Source and destination pixels are already turned
// into L float lanes each, so the loop is free of pixel types. One kernel per SIMD tag and
// lane count; the AVX kernels live in rescale_row_avx.cpp and are used only at SIMD level 2.

namespace gilext {

// Four weights per destination column, each repeated in L lanes (1 for gray, 3 or 4 for
// colour); 4-lane entries are 16-byte aligned so that one vector multiply covers a pixel.
template <int L>
struct alignas(L == 4 ? 16 : 4) rescale_tap_entry {
    float w[4][L];
};

} // namespace gilext

namespace gilext::detail {

struct rescale_row {
    const float* in;    // source row, L lanes per pixel
    float* out;         // destination row, L lanes per pixel
    const void* taps;   // rescale_tap_entry<L> per destination column
    const int* columns; // four source columns per destination column, -1 for a dropped tap
    int out_width;
};

using rescale_row_kernel = void (*)(const rescale_row&);

// The kernel of SIMD tag `simd` (0, 1 or 2) for L = `lanes` (1, 3 or 4).
rescale_row_kernel rescale_row_kernel_for(int simd, int lanes);

void rescale_row_avx_1(const rescale_row& row);
void rescale_row_avx_3(const rescale_row& row);
void rescale_row_avx_4(const rescale_row& row);

} // namespace gilext::detail
