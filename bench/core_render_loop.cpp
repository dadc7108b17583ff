// The render loop of the "gi renderer" on fixed scenes (see core_bench_scenes.h) with 1, 2,
// 4 and all worker threads: per pass the wall time, split into the parallel tile sweeps
// and everything else (environment pre-sampling, film clears, flush, combine, denoise, tree
// refinement, caustic paths); samples per second; and per thread count the speedup over one
// thread and the parallel efficiency (speedup / threads). With --startup it also times
// what stands before the first picture: creating a 1920 × 1080 integrator, the mip chain of
// a 4096 × 2048 float environment, the first pass of a new integrator ("cold") and the
// first pass after a restart (what a camera move costs the render loop).
//
// Each run starts with a calibration line: the speedup of a loop of pure arithmetic over
// the same thread counts, what the machine gives at that moment.
//
// Options: --scenes torus,model   --threads 1,2,4,N (N: all cores)   --torus-spp 32
//          --model-passes 24   --repeat 1   --pin (one worker per core, in mask order)
//          --per-pass (a line per pass)   --startup   --no-loop (startup figures only)
//
// Samples per second count camera samples over the wall time of all passes: at full
// resolution the samples per pixel a pass added times the pixels, for a pass on a reduced
// film (one sample per pixel) its pixels. Both builds of a comparison run the same pass
// schedule, so their ratio is the ratio of their pass times. "steady" counts only the
// passes that added full-resolution samples.

#include "core_bench_scenes.h"

#include "images/mip_levels.h"
#include "integrators/pg_integrator.h"

#include "render_api/params.h"
#include "render_api/render_stats.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#include <tbb/task_scheduler_observer.h>

#include <boost/make_shared.hpp>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace VORTA_NS;
using bench_scenes::bench_scene_t;
using bench_scenes::scene_kind;
namespace sp = scenix::params;

struct options_t {
    std::vector<scene_kind> scenes{scene_kind::torus, scene_kind::model};
    std::vector<int> threads;
    float torus_spp = 32;
    int model_passes = 24;
    int repeat = 1;
    bool pin = false;
    bool per_pass = false;
    bool startup = false;
    bool loop = true;
};

double ms(std::int64_t ns) { return double(ns) * 1e-6; }

std::vector<int> allowed_cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
    return cpus;
}

// Pins the thread in arena slot i to the i-th allowed processor while it works in the
// arena, and gives it every allowed processor back when it leaves.
class pinning_observer_t final : public tbb::task_scheduler_observer {
public:
    pinning_observer_t(tbb::task_arena& arena, std::vector<int> cpus)
        : tbb::task_scheduler_observer(arena), m_cpus(std::move(cpus))
    {
        observe(true);
    }
    ~pinning_observer_t() override { observe(false); }

    void on_scheduler_entry(bool) override
    {
        const int slot = tbb::this_task_arena::current_thread_index();
        if (slot < 0 || m_cpus.empty())
            return;
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(m_cpus[std::size_t(slot) % m_cpus.size()], &set);
        pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    }
    void on_scheduler_exit(bool) override
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : m_cpus)
            CPU_SET(c, &set);
        pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    }

private:
    std::vector<int> m_cpus;
};

// The tile-sweep time of an integrator, where the tree under measurement reports it.
template <class T>
std::int64_t tile_time(T& integrator)
{
    if constexpr (requires { integrator.get_tile_time_ns(); })
        return integrator.get_tile_time_ns();
    else
        return -1;
}

plexo::iptr<i_integrator_t> make_integrator(bench_scene_t& s, int quality)
{
    plexo::iptr<i_integrator_t> integrator;
    pg_integrator_t::create(integrator,
                            s.device,
                            {{sp::_type_, vorta::params::_gi_renderer_},
                             {vorta::params::_resolution_, vorta::math::vec<int, 2>(s.width, s.height)},
                             {vorta::params::_quality_, quality}},
                            s.scene);
    return integrator;
}

struct pass_record_t {
    std::int64_t wall = 0, tiles = 0;  // tiles -1: not reported by this tree
    float spp = 0;                     // full-resolution samples per pixel after the pass
    int film_width = 0, film_height = 0;
};

struct run_result_t {
    std::vector<pass_record_t> passes;
    std::int64_t wall = 0, tiles = 0;
    double samples = 0, steady_samples = 0;
    std::int64_t steady_wall = 0;
};

run_result_t render_run(bench_scene_t& s, const options_t& o, tbb::task_arena& arena)
{
    run_result_t out;
    arena.execute([&] {
        auto integrator = make_integrator(s, 1 << 20);
        integrator->update([](float, const std::string&) {}, s.scene, s.camera, {s.width, s.height}, 0, 0);
        auto* pg = dynamic_cast<pg_integrator_t*>(integrator.get());
        tbb::task_group_context context;
        float spp = 0;
        for (int pass = 0;; ++pass) {
            if (s.kind == scene_kind::torus ? spp >= o.torus_spp : pass >= o.model_passes)
                break;
            const std::int64_t tiles0 = tile_time(*pg);
            const std::int64_t t0 = vorta::steady_now_ns();
            integrator->run_pass(context, nullptr);
            const std::int64_t t1 = vorta::steady_now_ns();
            const std::int64_t tiles1 = tile_time(*pg);
            pass_record_t r;
            r.wall = t1 - t0;
            r.tiles = tiles0 >= 0 ? tiles1 - tiles0 : -1;
            r.spp = integrator->get_render_stats()->samples_per_pixel;
            r.film_width = pg->film_width();
            r.film_height = pg->film_height();
            if (r.spp > spp) {
                out.samples += double(r.spp - spp) * s.width * s.height;
                out.steady_samples += double(r.spp - spp) * s.width * s.height;
                out.steady_wall += r.wall;
            } else {
                out.samples += double(r.film_width) * double(r.film_height);  // a reduced film, 1 spp
            }
            spp = r.spp;
            out.passes.push_back(r);
            out.wall += r.wall;
            out.tiles = r.tiles >= 0 ? out.tiles + r.tiles : -1;
        }
    });
    return out;
}

void print_run(const char* scene, int threads, const run_result_t& r, double base_rate, bool per_pass)
{
    const double rate = r.samples / (double(r.wall) * 1e-9);
    const double steady = r.steady_wall > 0 ? r.steady_samples / (double(r.steady_wall) * 1e-9) : 0.0;
    const double speedup = base_rate > 0 ? rate / base_rate : 1.0;
    const double n = double(r.passes.size());
    char tiles[32] = "n/a", other[32] = "n/a";
    if (r.tiles >= 0) {
        std::snprintf(tiles, sizeof tiles, "%.2f", ms(r.tiles) / n);
        std::snprintf(other, sizeof other, "%.2f", ms(r.wall - r.tiles) / n);
    }
    std::printf("%-6s threads %3d  passes %3zu  wall %9.1f ms  per pass: wall %8.2f tiles %8s other %8s ms  "
                "samples/s %11.0f  steady %11.0f  speedup %5.2f  efficiency %5.1f %%\n",
                scene, threads, r.passes.size(), ms(r.wall), ms(r.wall) / n, tiles, other, rate, steady, speedup,
                100.0 * speedup / double(threads));
    if (!per_pass)
        return;
    for (std::size_t i = 0; i < r.passes.size(); ++i) {
        const pass_record_t& p = r.passes[i];
        std::printf("    pass %3zu  film %4d x %4d  spp %6.1f  wall %9.2f ms  tiles %9.2f ms  other %9.2f ms\n", i,
                    p.film_width, p.film_height, double(p.spp), ms(p.wall), p.tiles >= 0 ? ms(p.tiles) : -1.0,
                    p.tiles >= 0 ? ms(p.wall - p.tiles) : -1.0);
    }
}

// What the machine gives right now: a loop of pure arithmetic, split in many small
// blocks, with each thread count. Its speedup bounds what the render loop can show (on a
// machine shared with other work it is well below the core count).
void run_calibration(const options_t& o)
{
    constexpr std::size_t blocks = 4096, steps = 200000;
    double base_seconds = 0;
    for (int threads : o.threads) {
        tbb::task_arena arena(threads);
        std::atomic<std::uint64_t> sink{0};
        const std::int64_t t0 = vorta::steady_now_ns();
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks, 1), [&](const tbb::blocked_range<std::size_t>& r) {
                for (std::size_t b = r.begin(); b < r.end(); ++b) {
                    std::uint64_t x = b + 1;
                    for (std::size_t i = 0; i < steps; ++i)
                        x = x * 6364136223846793005ull + 1442695040888963407ull;
                    sink.fetch_add(x, std::memory_order_relaxed);
                }
            });
        });
        const double seconds = double(vorta::steady_now_ns() - t0) * 1e-9;
        if (threads == o.threads.front())
            base_seconds = seconds * double(threads);
        std::printf("machine threads %3d  arithmetic loop %8.1f ms  speedup %5.2f\n", threads, seconds * 1e3,
                    base_seconds / seconds);
    }
    std::fflush(stdout);
}

void run_loop(bench_scene_t& s, const options_t& o)
{
    const char* name = s.kind == scene_kind::torus ? "torus" : "model";
    const std::vector<int> cpus = allowed_cpus();
    for (int rep = 0; rep < o.repeat; ++rep) {
        double base_rate = 0;
        for (int threads : o.threads) {
            tbb::task_arena arena(threads);
            arena.initialize();
            std::unique_ptr<pinning_observer_t> pin;
            if (o.pin)
                pin = std::make_unique<pinning_observer_t>(arena, cpus);
            const run_result_t r = render_run(s, o, arena);
            const double rate = r.samples / (double(r.wall) * 1e-9);
            if (threads == 1)
                base_rate = rate;
            print_run(name, threads, r, base_rate, o.per_pass);
            std::fflush(stdout);
        }
    }
}

template <class F>
double median_ms(int runs, F&& f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const std::int64_t t0 = vorta::steady_now_ns();
        f();
        t.push_back(ms(vorta::steady_now_ns() - t0));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

boost::shared_ptr<gilext::any_tiled_image_t> float_environment(int width, int height)
{
    gilext::tiled_image_of<gilext::rgb32f_pixel_t> image(width, height);
    auto v = boost::gil::view(image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            v(x, y) = gilext::rgb32f_pixel_t(float(x % 97) * 0.01f, float(y % 89) * 0.01f, 0.5f);
    return boost::make_shared<gilext::any_tiled_image_t>(std::move(image));
}

void run_startup(bench_scene_t& model, int threads)
{
    tbb::task_arena arena(threads);
    arena.execute([&] {
        const double create = median_ms(5, [&] { make_integrator(model, 1 << 20); });
        std::printf("startup threads %d  create 1920x1080 integrator: %8.1f ms (median of 5)\n", threads, create);

        const auto environment = float_environment(4096, 2048);
        const double mips = median_ms(5, [&] {
            gilext::tiled_levels_t levels;
            build_mip_levels(environment, 1, 1, levels);
        });
        std::printf("startup threads %d  mip chain of a 4096x2048 float image: %8.1f ms (median of 5)\n", threads, mips);

        tbb::task_group_context context;
        const double cold = median_ms(3, [&] {
            auto integrator = make_integrator(model, 1 << 20);
            integrator->update([](float, const std::string&) {}, model.scene, model.camera,
                               {model.width, model.height}, 0, 0);
            integrator->run_pass(context, nullptr);
        });
        std::printf("startup threads %d  new integrator to first pass (1M triangles, 4K environment, 1920x1080): "
                    "%8.1f ms (median of 3)\n",
                    threads, cold);

        auto integrator = make_integrator(model, 1 << 20);
        integrator->update([](float, const std::string&) {}, model.scene, model.camera, {model.width, model.height},
                           0, 0);
        for (int i = 0; i < 3; ++i)
            integrator->run_pass(context, nullptr);
        const double moved = median_ms(5, [&] {
            integrator->restart();
            integrator->update([](float, const std::string&) {}, model.scene, model.camera,
                               {model.width, model.height}, 0, 0);
            integrator->run_pass(context, nullptr);
        });
        std::printf("startup threads %d  restart to first pass (a camera move): %8.1f ms (median of 5)\n", threads,
                    moved);
    });
    std::fflush(stdout);
}

std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(item);
    return out;
}

options_t parse(int argc, char** argv)
{
    options_t o;
    const int all = tbb::info::default_concurrency();
    std::string threads = "1,2,4,N";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--scenes") {
            o.scenes.clear();
            for (const std::string& n : split(value()))
                o.scenes.push_back(n == "model" ? scene_kind::model : scene_kind::torus);
        } else if (a == "--threads")
            threads = value();
        else if (a == "--torus-spp")
            o.torus_spp = std::stof(value());
        else if (a == "--model-passes")
            o.model_passes = std::stoi(value());
        else if (a == "--repeat")
            o.repeat = std::stoi(value());
        else if (a == "--pin")
            o.pin = true;
        else if (a == "--per-pass")
            o.per_pass = true;
        else if (a == "--startup")
            o.startup = true;
        else if (a == "--no-loop")
            o.loop = false;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            std::exit(2);
        }
    }
    for (const std::string& t : split(threads)) {
        const int n = t == "N" ? all : std::stoi(t);
        if (n >= 1 && std::find(o.threads.begin(), o.threads.end(), n) == o.threads.end())
            o.threads.push_back(n);
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    const options_t o = parse(argc, argv);
    std::printf("render loop benchmark: %d cores available\n", tbb::info::default_concurrency());
    std::map<scene_kind, std::unique_ptr<bench_scene_t>> scenes;
    const auto scene = [&](scene_kind k) -> bench_scene_t& {
        auto& s = scenes[k];
        if (!s)
            s = std::make_unique<bench_scene_t>(k);
        return *s;
    };
    run_calibration(o);
    if (o.startup)
        run_startup(scene(scene_kind::model), tbb::info::default_concurrency());
    if (o.loop)
        for (scene_kind k : o.scenes)
            run_loop(scene(k), o);
    return 0;
}
