// The low-discrepancy sampler's per-pass tables: prepare() for one 16 × 16 tile with the
// path tracer's arrays (one of 16 2-D values, three of 32 2-D and four of 32 1-D values per
// sample), over samples per pixel and worker threads. Between passes the workers wait for
// it, so its time at all threads counts against the render loop's parallel efficiency.

#include "sampling/blackman_harris_filter.h"
#include "sampling/ld_sampler.h"

#include <benchmark/benchmark.h>

#include <tbb/global_control.h>

using namespace VORTA_NS;

namespace {

plexo::iptr<i_sampler_t> path_tracer_sampler()
{
    plexo::iptr<i_filter_t> filter;
    blackman_harris_filter_t::create(filter, 2.0f);
    plexo::iptr<i_sampler_t> sampler;
    ld_sampler_t::create(sampler, filter, 27);
    sampler->request_2d_array(16);
    for (int i = 0; i < 3; ++i)
        sampler->request_2d_array(32);
    for (int i = 0; i < 4; ++i)
        sampler->request_1d_array(32);
    return sampler;
}

// Arguments: samples per pixel, worker threads.
void BM_Prepare(benchmark::State& state)
{
    const auto spp = static_cast<std::uint64_t>(state.range(0));
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, std::size_t(state.range(1)));
    auto sampler = path_tracer_sampler();
    for (auto _ : state) {
        sampler->prepare(16 * 16, spp);
        benchmark::DoNotOptimize(sampler->get_lens_samples());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(16 * 16 * spp));
}
BENCHMARK(BM_Prepare)->ArgsProduct({{1, 4, 16}, {1, 6, 8}})->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
