// Throughput of the four-tap rescale (4096 x 4096 to 2048 x 4096 along x, per pixel type) and
// of the power-of-two pyramid of a 4096 x 2048 float image.

#include "imaging/pyramid.h"
#include "imaging/rescale.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace gilext;

template <typename P>
void rescale_half_width(benchmark::State& state)
{
    // A 4096 × 4096 source halved along x into 2048 × 4096, so each output row reads one full
    // source row.
    constexpr int side = 4096;
    image_of<P> src(side, side, 64), dst(side / 2, side, 64);
    // Every byte of the source rows gets the same value, so each pixel type starts from defined,
    // uniform data; the byte count is one row's size times 4096 rows.
    std::memset(static_cast<void*>(&gil::view(src)(0, 0)), 0x3c, std::size_t(gil::view(src).pixels().row_size()) * side);
    for (auto _ : state) {
        rescale_x(gil::const_view(src), gil::view(dst), rescale_edge::modulo);
        // Keeps the writes into dst from being dropped as unused.
        benchmark::ClobberMemory();
    }
    // Counts source pixels: 16.78 MPix per iteration, so 20 ms per iteration reports about 839
    // MPix/s.
    state.counters["MPix/s"] = benchmark::Counter(double(side) * side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// RESCALE_BENCH(rgb8) registers rescale_half_width<rgb8_pixel_t> under the name
// "rescale_4096_to_2048/rgb8".
#define RESCALE_BENCH(P) BENCHMARK(rescale_half_width<P##_pixel_t>)->Name("rescale_4096_to_2048/" #P)->Unit(benchmark::kMillisecond)->UseRealTime();

RESCALE_BENCH(gray8)
RESCALE_BENCH(rgbe8)
RESCALE_BENCH(rgb8)
RESCALE_BENCH(rgba8)
RESCALE_BENCH(gray16)
RESCALE_BENCH(rgb16)
RESCALE_BENCH(rgba16)
RESCALE_BENCH(rgb16f)
RESCALE_BENCH(rgba16f)
RESCALE_BENCH(gray32f)
RESCALE_BENCH(rgb32f)
RESCALE_BENCH(rgba32f)
RESCALE_BENCH(gray16f)

void pyramid_4096x2048_rgb32f(benchmark::State& state)
{
    rgb32f_image_t src(4096, 2048);
    gil::fill_pixels(gil::view(src), rgb32f_pixel_t(float32_t{0.5f}, float32_t{1.5f}, float32_t{2.5f}));
    std::vector<rgb32f_image_t> levels;
    for (auto _ : state) {
        make_pyramid<rgb32f_pixel_t>(gil::const_view(src), rescale_edge::modulo, rescale_edge::modulo, levels);
        benchmark::DoNotOptimize(levels.data());
    }
    // Only the 8.39 MPix of the source count, not the smaller levels the pyramid writes.
    state.counters["MPix/s"] = benchmark::Counter(4096.0 * 2048.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(pyramid_4096x2048_rgb32f)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
