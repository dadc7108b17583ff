// The denoiser and the final flush of the films at preview and full-HD sizes: both run
// after every pass of the path tracer, so their time adds to every pass. The integrator
// keeps its denoiser, and the passes keep their size, so the timed calls follow a first
// call at the same size (which sizes the denoiser's scratch); denoise_first times that
// first call.

#include "integrators/denoiser.h"
#include "integrators/film_set.h"

#include <benchmark/benchmark.h>
#include <tbb/task_group.h>

#include <random>
#include <vector>

namespace {

using namespace VORTA_NS;
using simd::float4;

struct noisy_frame {
    std::vector<float4> color, albedo, normal, output;

    noisy_frame(int w, int h)
    {
        std::mt19937 rng(5);
        std::normal_distribution<float> noise(1.0f, 0.5f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool left = x < w / 2;
                const float4 a = left ? float4(0.8f, 0.6f, 0.4f, 0) : float4(0.2f, 0.3f, 0.5f, 0);
                albedo.push_back(a);
                normal.push_back(left ? float4(0, 0, 1, 0) : float4(0.6f, 0, 0.8f, 0));
                color.push_back(a * std::max(0.0f, noise(rng)));
            }
        output.resize(color.size());
    }
};

void denoise(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const int quality = int(state.range(2));
    noisy_frame frame(w, h);
    denoiser_t d;
    denoise_settings_t settings;
    settings.quality = quality;
    d.denoise(frame.color.data(), frame.albedo.data(), frame.normal.data(), frame.output.data(), w, h, settings);
    for (auto _ : state)
        d.denoise(frame.color.data(), frame.albedo.data(), frame.normal.data(), frame.output.data(), w, h, settings);
    state.counters["pixels/s"] = benchmark::Counter(double(w) * h, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(denoise)->Args({480, 270, 4})->Args({1920, 1080, 4})->Args({1920, 1080, 6})->Unit(benchmark::kMillisecond)->UseRealTime();

// The first call of a denoiser at full HD, its scratch included.
void denoise_first(benchmark::State& state)
{
    const int w = 1920, h = 1080;
    noisy_frame frame(w, h);
    for (auto _ : state) {
        denoiser_t d;
        d.denoise(frame.color.data(), frame.albedo.data(), frame.normal.data(), frame.output.data(), w, h, {});
    }
}
BENCHMARK(denoise_first)->Unit(benchmark::kMillisecond)->UseRealTime();

void final_flush(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    film_set_t films(w, h);
    tbb::task_group_context context;
    films.take();
    films.clear(true, context, nullptr);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0.0f, 2.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            film_sample_t s;
            s.radiance = float4(u(rng), u(rng), u(rng), 0);
            s.albedo = float4(0.5f, 0.5f, 0.5f, 0);
            s.normal = float4(0, 0, 1, 0);
            s.alpha = 1;
            films.accumulate(x, y, s);
        }
    vorta::render_buffer_t buffer;
    denoiser_t denoiser;
    flush_target_t target;
    target.buffer = &buffer;
    target.denoiser = state.range(2) ? &denoiser : nullptr;
    films.flush(true, 1.0f, target, context, nullptr);
    for (auto _ : state)
        films.flush(true, 1.0f, target, context, nullptr);
    state.counters["pixels/s"] = benchmark::Counter(double(w) * h, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(final_flush)->Args({1920, 1080, 0})->Args({1920, 1080, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
