// The path-traced renderer on a fixed scene: a torus of 204 800 triangles cut into three
// bands of different materials (diffuse, glossy metal, clear glass) on a floor, under a
// sky-gradient environment, seen by a 128 × 96 camera. Each iteration renders a new
// "gi renderer" pass by pass until 32 samples per pixel are reached, single-threaded and
// on every core. Counters: samples per pixel per second ("spp/s") and camera paths per
// second ("paths/s").

#include "core_bench_scenes.h"

#include "integrators/pg_integrator.h"

#include "render_api/params.h"

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace {

using namespace VORTA_NS;
namespace sp = scenix::params;

constexpr float target_spp = 32.0f;

bench_scenes::bench_scene_t& bench_scene()
{
    static bench_scenes::bench_scene_t s(bench_scenes::scene_kind::torus);
    return s;
}

// One render to the target sample count, in an arena of `threads` workers.
void render(benchmark::State& state, int threads)
{
    auto& s = bench_scene();
    const int width = s.width, height = s.height;
    tbb::task_arena arena(threads);
    double samples = 0;
    for (auto _ : state) {
        arena.execute([&] {
            plexo::iptr<i_integrator_t> integrator;
            pg_integrator_t::create(integrator, s.device,
                                    {{sp::_type_, vorta::params::_gi_renderer_},
                                     {vorta::params::_resolution_, vorta::math::vec<int, 2>(width, height)},
                                     {vorta::params::_quality_, int(target_spp)}},
                                    s.scene);
            integrator->update([](float, const std::string&) {}, s.scene, s.camera, {width, height}, 0, 0);
            tbb::task_group_context context;
            while (integrator->get_render_stats()->samples_per_pixel < target_spp)
                integrator->run_pass(context, nullptr);
            samples += double(integrator->get_render_stats()->samples_per_pixel);
        });
    }
    state.counters["spp/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["paths/s"] = benchmark::Counter(samples * width * height, benchmark::Counter::kIsRate);
}

void BM_path_tracer_single_thread(benchmark::State& state) { render(state, 1); }
void BM_path_tracer_all_threads(benchmark::State& state) { render(state, tbb::info::default_concurrency()); }

BENCHMARK(BM_path_tracer_single_thread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_path_tracer_all_threads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace

BENCHMARK_MAIN();
