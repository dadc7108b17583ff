// Building the scene of a model with many parts under one parent: 16000 parts that all
// carry the same name (as an STL of unnamed solids gives them) beside 16000 distinct names.
// Each part must get its unique name in time that does not grow with the siblings before
// it: the two should take about the same.

#include "scenix/model_asset.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A root with `parts` children, each holding its own one-triangle mesh of the same name.
model_io::model_t parts_model(int parts, bool same_names)
{
    model_io::model_t model;
    model.materials.emplace_back();
    auto& root = model.nodes.emplace_back();
    root.name = "root";
    root.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < parts; ++i) {
        const std::string name = same_names ? "part" : "part" + std::to_string(i);
        auto& mesh = model.meshes.emplace_back();
        mesh.name = name;
        const float x = float(2 * i);
        mesh.positions = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}};
        mesh.indices = {0, 1, 2};
        auto& node = model.nodes.emplace_back();
        node.name = name;
        node.parent = 0;
        node.matrix = root.matrix;
        node.meshes = {std::uint32_t(i)};
    }
    return model;
}

void build_parts(benchmark::State& state, bool same_names)
{
    const auto model = parts_model(int(state.range(0)), same_names);
    for (auto _ : state) {
        auto asset = scenix::build_model_asset(model, "parts.stl", {}, {});
        benchmark::DoNotOptimize(asset);
    }
}

void same_names(benchmark::State& state) { build_parts(state, true); }
void distinct_names(benchmark::State& state) { build_parts(state, false); }

BENCHMARK(same_names)->Name("build_parts/same_names")->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(distinct_names)->Name("build_parts/distinct_names")->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
