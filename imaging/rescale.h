#pragma once

// The four-tap resampler along x: every destination pixel is a weighted sum of four
// neighbouring source pixels of the same row under a truncated Gaussian,
// exp(-2 d^2) - exp(-8), normalised per destination column. Resampling along y is the same
// operation on quarter-turned step views.
//
// `rescale_x` picks one of six compiled variants <S, W> by the processor's SIMD level (S) and
// by how the two views lie in memory (W, which chooses the tap layout of rgb types); every
// variant writes the same bits. Work is spread over oneTBB in bands of 16 destination rows.

#include "imaging/pixel_types.h"
#include "imaging/rescale_row.h"

#include <cstdint>
#include <vector>

namespace gilext {

// What a tap outside the source row reads: 0 clamp (the edge pixel), 1 modulo (wraps on both
// sides), any other value skip (the tap is dropped; the other weights are not scaled up).
struct rescale_edge {
    static constexpr int clamp = 0;
    static constexpr int modulo = 1;
    static constexpr int skip = 2;
};

template <int L>
using rescale_taps = std::vector<rescale_tap_entry<L>>;

// Fills `taps` with one entry per destination column (resized to exactly dst_width).
template <int L>
void make_rescale_taps(rescale_taps<L>& taps, int src_width, int dst_width);

// The first source column t0 of destination column x: floor(((x + 0.5) * r - 2) + 0.5).
int rescale_first_column(int x, float ratio);

// The source column a tap at column t reads under `edge`, or -1 when the tap is dropped.
int rescale_source_column(int t, int src_width, int edge);

// The six variants of the kernel: SIMD tag S (0, 1, 2) and width tag W (4, 16, 32).
struct rescale_variant {
    int simd = 0;
    int width = 4;
    friend bool operator==(const rescale_variant&, const rescale_variant&) = default;
};

// The variant for a SIMD level and the smaller layout class of the two views.
rescale_variant choose_rescale_variant(int level, int layout_class);

// Layout class of a view: min(contiguous run in bytes from pixel (0, 0), alignment class of
// its address: 64, 32, 16 or 4).
std::int32_t rescale_layout_class(std::int64_t width, std::int64_t height, std::int64_t pixel_size,
    std::int64_t x_step, std::int64_t row_step, bool step_view, std::uintptr_t address);

// Resamples src along x into dst (same pixel type and view kind, dst no higher than src),
// choosing the variant at run time. Instantiated for the plain and the step views of the 13
// pixel types.
template <typename SrcView, typename DstView>
void rescale_x(const SrcView& src, const DstView& dst, int edge);

// The variant rescale_x would run for these views at the current SIMD level.
template <typename SrcView, typename DstView>
rescale_variant select_rescale_variant(const SrcView& src, const DstView& dst);

// One variant, chosen by the caller. Instantiated with rescale_x.
template <int S, int W, typename SrcView, typename DstView>
void parallel_tiled_rescale_x(const SrcView& src, const DstView& dst, int edge);

} // namespace gilext
