// Model import of a 1M-triangle binary PLY (a 1001 x 501 grid of vertices): reading with
// assimp in this process and building the asset, against the program's import, which runs
// the importer program and reads its stream. The target: out of process no more than 1.5
// times the time in process.

#include "model_io/assimp_reader.h"
#include "scenix/import.h"
#include "scenix/model_asset.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Written once per run, removed at exit.
class grid_file {
public:
    grid_file()
    {
        constexpr std::uint32_t nx = 1001, ny = 501;
        path = fs::temp_directory_path() / ("lumivex_bench_grid_" + std::to_string(::getpid()) + ".ply");
        std::ofstream out(path, std::ios::binary);
        const std::uint32_t faces = (nx - 1) * (ny - 1) * 2;
        out << "ply\nformat binary_little_endian 1.0\nelement vertex " << nx * ny
            << "\nproperty float x\nproperty float y\nproperty float z\nelement face " << faces
            << "\nproperty list uchar int vertex_indices\nend_header\n";
        for (std::uint32_t y = 0; y < ny; ++y)
            for (std::uint32_t x = 0; x < nx; ++x) {
                const float v[3] = {float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f};
                out.write(reinterpret_cast<const char*>(v), sizeof v);
            }
        for (std::uint32_t y = 0; y + 1 < ny; ++y)
            for (std::uint32_t x = 0; x + 1 < nx; ++x) {
                const std::int32_t a = std::int32_t(y * nx + x), b = a + 1, c = a + std::int32_t(nx), d = c + 1;
                const std::int32_t t1[3] = {a, b, d}, t2[3] = {a, d, c};
                out.put(3).write(reinterpret_cast<const char*>(t1), sizeof t1);
                out.put(3).write(reinterpret_cast<const char*>(t2), sizeof t2);
            }
    }
    ~grid_file() { fs::remove(path); }

    fs::path path;
};

const grid_file& grid()
{
    static const grid_file file;
    return file;
}

void import_in_process(benchmark::State& state)
{
    for (auto _ : state) {
        auto asset = scenix::build_model_asset(model_io::read_model(grid().path, {}), grid().path, {}, {});
        benchmark::DoNotOptimize(asset);
    }
}

void import_out_of_process(benchmark::State& state)
{
    for (auto _ : state) {
        std::uint64_t count = 0;
        auto asset = scenix::load_model(grid().path, {}, count, {});
        benchmark::DoNotOptimize(asset);
    }
}

BENCHMARK(import_in_process)->Name("import_1M_triangles/in_process")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(import_out_of_process)->Name("import_1M_triangles/out_of_process")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
