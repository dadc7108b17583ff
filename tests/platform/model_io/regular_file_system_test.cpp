// The importer's file access: only regular files are read (a side file that is a named
// pipe or a device is refused at once instead of blocking or streaming without end), and
// the bytes of the distinct files read are counted for the importer's budget.

#include "model_io/assimp_reader.h"
#include "model_io/import_budget.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;

class regular_file_system : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random suffix gives each test its own folder in the shared temporary directory.
        folder = fs::temp_directory_path() / ("model_io_files_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    // Removes the folder and everything in it, named pipe and symlink included.
    void TearDown() override { fs::remove_all(folder); }

    fs::path write(const std::string& name, const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned.
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    fs::path folder;
};

// The face uses material Red, which only the material file defines, so finding Red proves the side
// file was read.
const std::string obj_text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nf 1 2 3\n";
const std::string mtl_text = "newmtl Red\nKd 0.8 0.1 0.1\n";

TEST_F(regular_file_system, counts_the_bytes_of_every_file_read_once)
{
    write("scene.mtl", mtl_text);
    const fs::path model = write("scene.obj", "mtllib scene.mtl\n" + obj_text);
    std::vector<std::uint64_t> totals;
    // The callback is given a running total, and only the last value is checked.
    const auto m = model_io::read_model(model, {}, [&](std::uint64_t total) { totals.push_back(total); });
    ASSERT_TRUE(std::any_of(m.materials.begin(), m.materials.end(), [](const auto& x) { return x.name == "Red"; }));
    ASSERT_FALSE(totals.empty());
    // Total = size of the model file + length of the material text.
    EXPECT_EQ(totals.back(), fs::file_size(model) + mtl_text.size()) << "the model and its material file, each once";
}

TEST_F(regular_file_system, a_side_file_that_is_no_regular_file_is_refused_without_waiting)
{
    struct case_t {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // A FIFO blocks when opened for reading, /dev/zero never ends and a folder has no contents to
    // read, yet each must be skipped at once.
    const case_t cases[] = {
        {"named pipe nobody writes", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"device without end", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        // Each case makes a different kind of entry at the same path, so the previous one is
        // removed first.
        fs::remove_all(folder / "side.mtl");
        c.make(folder / "side.mtl");
        const fs::path model = write("side.obj", "mtllib side.mtl\n" + obj_text);
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t total = 0;
        const auto m = model_io::read_model(model, {}, [&](std::uint64_t t) { total = t; });
        // The five-second bound is what shows the read did not wait on the side file.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
        EXPECT_EQ(m.meshes.size(), 1u) << c.name << ": the model reads without it";
        // The refused side file adds nothing to the total, so only the model's bytes are counted.
        EXPECT_EQ(total, fs::file_size(model)) << c.name;
    }
}

TEST(import_budget, grows_with_the_bytes_from_its_floors)
{
    struct case_t {
        std::uint64_t bytes, address_space, seconds;
    };
    // The cases fit 1 GiB plus 64 bytes per byte read, and 10 seconds plus one per MiB (1 MiB
    // gives 11, 100 MiB gives 110). The largest input stops at 1 GiB + 64 × 2^50 and UINT32_MAX /
    // 4.
    const case_t cases[] = {
        {0, 1ull << 30, 10},
        {1 << 20, (1ull << 30) + 64 * (1ull << 20), 11},
        {100ull << 20, (1ull << 30) + 6400ull * (1 << 20), 110},
        {~0ull, (1ull << 30) + 64 * (1ull << 50), UINT32_MAX / 4}, // saturated
    };
    for (const auto& c : cases) {
        const auto b = model_io::import_budget(c.bytes);
        EXPECT_EQ(b.address_space_bytes, c.address_space) << c.bytes;
        EXPECT_EQ(b.cpu_seconds, c.seconds) << c.bytes;
    }
    // A damaged file of up to 1 MB ends within 30 s whatever it does.
    EXPECT_LE(model_io::blocked_seconds_for(model_io::import_budget(1 << 20).cpu_seconds), 30u);
    // At 1 MiB the address-space limit, 1 GiB + 64 MiB, stays below 2 GiB.
    EXPECT_LT(model_io::import_budget(1 << 20).address_space_bytes, 2ull << 30);
}

} // namespace
