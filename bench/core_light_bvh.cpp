// Light BVH: build time over the number of emitters and worker threads, and the cost of one
// next-event light sample and one emitter evaluation.

#include "base/light.h"
#include "base/surface_record.h"
#include "lights/emitter_record.h"
#include "lights/light_bvh.h"
#include "lights/light_sampler.h"
#include "lights/light_selection.h"

#include <benchmark/benchmark.h>

#include <tbb/global_control.h>

#include <cstdio>
#include <random>
#include <vector>

using namespace VORTA_NS;
using simd::float4;

namespace {

// Builds n emitter records from a fixed seed, so a given n gives the same scene on every run.
// Every eighth record (i = 0, 8, 16, …) is point-like and the rest are small triangles around a
// centre c drawn in [-100, 100]³; for n = 10000 that is 1250 point-like records and 8750
// triangles.
std::vector<emitter_record_t> scene(std::size_t n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(-100, 100), small(-0.5f, 0.5f), power(0.1f, 10);
    std::vector<emitter_record_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float4 c(pos(rng), pos(rng), pos(rng), 0);
        // The point-like record has zero-size bounds at c, axis +z, theta_o = π and theta_e = π/2.
        if (i % 8 == 0) {
            emitter_record_t& r = out[i];
            r.bounds_min = r.bounds_max = c;
            r.axis = float4(0, 0, 1, 0);
            r.theta_o = 3.1415927f;
            r.theta_e = 1.5707964f;
            r.power = power(rng);
        } else {
            // The two other corners lie within ±0.5 of c on each axis; the bounds are the
            // componentwise min and max of all three corners, and the normal is the unnormalized
            // cross product of the two edges from c.
            const float4 p1 = c + float4(small(rng), small(rng), small(rng), 0);
            const float4 p2 = c + float4(small(rng), small(rng), small(rng), 0);
            out[i] = make_surface_emitter(simd::min(simd::min(c, p1), p2), simd::max(simd::max(c, p1), p2),
                                          simd::cross3(p1 - c, p2 - c), power(rng), 0, 0, c, p1, p2);
        }
        // Every record gets instance 1 and shape 0, and its primitive is its own index; eval
        // copies this triple from a record into a hit, so each hit names a record of the scene.
        out[i].instance = 1;
        out[i].shape = 0;
        out[i].primitive = std::uint32_t(i);
    }
    return out;
}

// FNV-1a over the bytes of the nodes, the leaf slots, the placements and the root summary.
std::uint64_t tree_fingerprint(const light_bvh_t& tree, const std::vector<unsigned>& slots)
{
    std::uint64_t h = 1469598103934665603ull;
    const auto add = [&h](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    add(tree.nodes.data(), tree.nodes.size() * sizeof(tree.nodes[0]));
    add(slots.data(), slots.size() * sizeof(unsigned));
    for (const light_placement_t& p : tree.trails) {
        // Only the placement's word and its second member enter the hash, each by value, not the
        // raw bytes of the pair.
        const std::uint64_t word = p.first.word;
        add(&word, sizeof word);
        add(&p.second, sizeof p.second);
    }
    add(&tree.root_info, sizeof tree.root_info);
    return h;
}

// Times build_light_sampler alone, for each of the 3 × 4 pairs of emitter count and thread cap,
// with the emission infos made once outside the timed loop.
void build(benchmark::State& state)
{
    const std::size_t n = std::size_t(state.range(0));
    // The cap lasts while `threads` lives, which is the whole function, so the tree build runs on
    // at most range(1) workers.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, std::size_t(state.range(1)));
    const std::vector<emitter_record_t> records = scene(n);
    std::vector<emission_info_t> infos;
    for (const emitter_record_t& r : records)
        infos.push_back(make_emission_info(r));
    std::uint64_t fingerprint = 0;
    for (auto _ : state) {
        std::vector<unsigned> slots;
        auto tree = build_light_sampler(infos, slots);
        benchmark::DoNotOptimize(tree->root);
        // Hashing the tree is kept out of the timing; only the last iteration's fingerprint
        // reaches the label.
        state.PauseTiming();
        fingerprint = tree_fingerprint(*tree, slots);
        state.ResumeTiming();
    }
    // Items per second then reads as emitters built per second.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
    // One worker builds the same nodes in the same order every time: the fingerprint names
    // the tree, so that two builds of the builder can be compared.
    if (state.range(1) == 1) {
        char label[40];
        std::snprintf(label, sizeof label, "tree %016llx", static_cast<unsigned long long>(fingerprint));
        state.SetLabel(label);
    }
}
BENCHMARK(build)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 2, 4, 8}})
    ->ArgNames({"emitters", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Answers like an area light without touching memory beyond the query.
struct cheap_emitter final : light_t {
    // Every query gets a fixed answer without reading scene data: sample_emitter gives direction
    // +z with pdf 1, distance 1, weight 1, not delta and valid, and eval_emitter gives radiance 1
    // with pdf 1; emission sampling and its pdf always report invalid.
    cheap_emitter() : light_t(nullptr, {}, {}) {}
    void add_emission(i_scene_t&, std::vector<emitter_record_t>&) override {}
    void sample_emitter(const light_sample_query_t& q) override
    {
        q.direction->direction = float4(0, 0, 1, 0);
        q.direction->pdf = 1.0f;
        *q.distance = 1.0f;
        *q.weight = float4(1.0f);
        *q.is_delta = false;
        *q.valid = true;
    }
    void eval_emitter(const light_eval_query_t& q) override
    {
        *q.radiance = float4(1.0f);
        *q.pdf = 1.0f;
        *q.valid = true;
    }
    void sample_emission(const emission_sample_query_t& q) override { *q.valid = false; }
    void eval_emission(const emission_pdf_query_t& q) override { *q.valid = false; }
};

// The view points into this object's own members (the sampler, object_span), so a fixture must
// stay where it is built and must not be copied or moved.
struct light_scene_fixture {
    std::vector<emitter_record_t> records;
    std::vector<emitter_lookup_t> lookup;
    std::shared_ptr<const light_sampler_t> sampler;
    std::vector<plexo::iptr<i_instance_t>> objects;
    std::span<const plexo::iptr<i_instance_t>> object_span;
    light_scene_view_t view;

    // records is declared before lookup, so it is filled before make_emitter_lookup reads it.
    explicit light_scene_fixture(std::size_t n) : records(scene(n)), lookup(make_emitter_lookup(records))
    {
        sampler = make_light_sampler(records);
        // Both entries are cheap_emitter, so whichever one instance_from_span returns answers the
        // same way.
        objects.emplace_back(static_cast<i_instance_t*>(new cheap_emitter));
        objects.emplace_back(static_cast<i_instance_t*>(new cheap_emitter));
        // object_span views the storage of objects; adding to objects after this point could
        // reallocate it and leave the span dangling.
        object_span = objects;
        view.sampler = sampler.get();
        view.records = records;
        view.lookup = lookup;
        view.instance = instance_from_span;
        view.instance_context = &object_span;
        view.environment_weight = 0.01f;
        // Radius 200 exceeds the greatest distance any emitter corner can have from the origin, √3
        // · 100.5 ≈ 174.
        view.sphere_center = float4(0.0f);
        view.sphere_radius = 200;
    }
};

// Shading points come from a fixed set of 1024, cycled by k & 1023, which wraps because 1024 is a
// power of two; u_select is a fresh uniform number each iteration.
void sample(benchmark::State& state)
{
    light_scene_fixture f(std::size_t(state.range(0)));
    sys::sample_pool pool;
    environment_direction_t env;
    env.direction = float4(0, 0, 1, 0);
    env.weight = float4(1.0f);
    env.pdf = 1;
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> pos(-100, 100), u01(0, 1);
    std::vector<float4> points(1024);
    for (float4& p : points)
        p = float4(pos(rng), pos(rng), pos(rng), 0);
    std::size_t k = 0;
    for (auto _ : state) {
        scene_light_sample_t q;
        q.position = points[k++ & 1023];
        q.normal = float4(0, 0, 1, 0);
        q.has_normal = true;
        q.flags = 1;
        q.u_select = u01(rng);
        q.environment = &env;
        q.pool = &pool;
        benchmark::DoNotOptimize(sample_light(f.view, q));
        // The pool is reset after each query, so each query starts from an empty pool.
        pool.reset();
    }
}
BENCHMARK(sample)->Arg(1000)->Arg(100000)->Arg(1000000);

// Each of the 1024 hits copies the instance, shape and primitive of a randomly chosen record, so
// every evaluation names an emitter of the scene.
void eval(benchmark::State& state)
{
    light_scene_fixture f(std::size_t(state.range(0)));
    sys::sample_pool pool;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-100, 100);
    std::vector<float4> points(1024);
    std::vector<surface_record_t> hits(1024);
    for (std::size_t i = 0; i < 1024; ++i) {
        points[i] = float4(pos(rng), pos(rng), pos(rng), 0);
        const emitter_record_t& r = f.records[rng() % f.records.size()];
        hits[i].inst_id = std::uint32_t(r.instance);
        hits[i].geom_id = std::uint32_t(r.shape);
        hits[i].prim_id = r.primitive;
        hits[i].ng = float4(0, 0, -1, 0);
    }
    std::size_t k = 0;
    for (auto _ : state) {
        const std::size_t i = k++ & 1023;
        scene_emission_pdf_t q;
        q.position = points[i];
        q.normal = float4(0, 0, 1, 0);
        q.has_normal = true;
        q.flags = 1;
        q.hit = &hits[i];
        q.direction = float4(0, 0, 1, 0);
        q.pool = &pool;
        benchmark::DoNotOptimize(eval_light(f.view, q));
        pool.reset();
    }
}
BENCHMARK(eval)->Arg(1000)->Arg(100000)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
