#include "model_io/assimp_reader.h"
#include "model_io/import_budget.h"
#include "model_io/stream_writer.h"
#include "scenix/factory.h"
#include "scenix/import.h"
#include "scenix/import_process.h"
#include "scenix/lookup.h"
#include "scenix/model_asset.h"
#include "scenix/params.h"
#include "scenix/scenix.h"
#include "plexo/any_compare.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>

namespace {

using namespace scenix;
namespace sp = scenix::params;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

class import_process_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random suffix keeps concurrent or leftover runs from sharing a folder; TearDown
        // deletes the folder and all it holds.
        folder = fs::temp_directory_path() / ("scenix_import_process_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path write(const std::string& name, const std::string& text)
    {
        const fs::path p = folder / name;
        // Binary mode writes the text byte for byte, so the escape bytes in the model and script
        // texts reach the file unchanged.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // A stand-in importer: a shell script that speaks (or breaks) the stream on descriptor 3.
    fs::path script(const std::string& name, const std::string& body)
    {
        // The shebang line makes /bin/sh run the body, and the chmod to 0755 that follows lets
        // run_importer execute the file directly.
        const fs::path p = write(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(p.c_str(), 0755);
        return p;
    }

    // The reason a stand-in's run gives, or "" when it gave a model.
    static std::string reason(const fs::path& program, const import_limits_t& limits = {}, const import_progress_t& progress = {})
    {
        try {
            run_importer(program, "model.obj", progress, limits);
            // Reached only when run_importer returned without throwing; any other exception type
            // than import_error escapes and fails the test.
            return "";
        } catch (const import_error& e) {
            return e.what();
        }
    }

    fs::path folder;
};

// What an undamaged import gives: node paths, bounds per instance and the material maps.
struct summary_t {
    std::vector<std::string> paths;
    std::vector<box_t> bounds;
    std::vector<any_map> materials;
};

summary_t summarise(const plexo::iptr<i_asset_t>& asset)
{
    summary_t s;
    auto graph = create_scenix();
    const path_t top = {plexo::ustring("Model")};
    // The asset, queried as a node, becomes the single node at /Model, and make_path_nodes then
    // adds its descendants beneath that path.
    path_node_set_t nodes{graph->make_path_node(top, plexo::iptr<i_node_t>::query(asset, iid_node))};
    make_path_nodes(graph, top, asset, nodes);
    graph->add_path_nodes(nodes);
    for (const auto& n : *graph->get_path_nodes()) {
        std::string path;
        for (const auto& part : n->get_path())
            path += "/" + part.string();
        s.paths.push_back(path);
        if (const auto instance = plexo::iptr<i_geometry_instance_t>::query(n->get_node(), iid_geometry_instance)) {
            // Bounds are taken in world space, the geometry's own box moved by the node's world
            // matrix, so differing placement shows up even when the meshes agree.
            s.bounds.push_back(transform_box(n->get_world_matrix(), instance->get_geometry()->get_bounds()));
            s.materials.push_back(n->get_material_params()->get());
        }
    }
    return s;
}

// Tri has a triangle and a quad (f 5 6 8 7) that reaches the far vertex (9, 9, 9); the materials
// come from scene.mtl, which the test must write before any load.
const char* obj_text = "mtllib scene.mtl\no Box\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl Red\nf 1 2 3 4\n"
                       "o Tri\nv 3 0 0\nv 4 0 0\nv 3 1 -1\nv 9 9 9\nusemtl Glow\nf 5 6 7\nf 5 6 8 7\n";
const char* mtl_text = "newmtl Red\nKd 0.8 0.1 0.1\nNs 98\nd 0.5\nmap_Kd textures/red.jpg\nnewmtl Glow\nKd 0.25 0.5 1\nKe 2 1 0.5\n";

TEST_F(import_process_test, the_import_gives_what_reading_in_process_gives)
{
    write("scene.mtl", mtl_text);
    const fs::path files[] = {
        write("scene.obj", obj_text),
        write("quads.ply", "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                           "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n2 0 0\n2 2 0\n0 2 0\n4 0 1 2 3\n"),
    };
    for (const auto& file : files) {
        std::uint64_t count = 0;
        const auto outside = load_model(file, {}, count, {});
        // load_model gives "outside", and read_model fed to build_model_asset gives "inside"; both
        // are built from the same file with no overrides.
        const auto inside = build_model_asset(model_io::read_model(file, {}), file, {}, {});
        ASSERT_TRUE(outside && inside) << file;
        const summary_t a = summarise(outside), b = summarise(inside);
        EXPECT_EQ(a.paths, b.paths) << file;
        ASSERT_EQ(a.bounds.size(), b.bounds.size()) << file;
        for (std::size_t i = 0; i < a.bounds.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                // Exact float equality, not EXPECT_NEAR: both routes must yield identical
                // coordinates.
                EXPECT_EQ(a.bounds[i].min[k], b.bounds[i].min[k]) << file;
                EXPECT_EQ(a.bounds[i].max[k], b.bounds[i].max[k]) << file;
            }
        ASSERT_EQ(a.materials.size(), b.materials.size());
        // Neither map being less than the other is how equality of two any_maps is tested here.
        for (std::size_t i = 0; i < a.materials.size(); ++i)
            EXPECT_FALSE(plexo::any_map_less(a.materials[i], b.materials[i]) || plexo::any_map_less(b.materials[i], a.materials[i])) << file;
    }
}

TEST_F(import_process_test, a_stopped_or_broken_importer_is_an_ordinary_error)
{
    // The cases that begin with header get past the stream's opening and fail later, while
    // garbage, lacking it, is malformed from its first bytes; abort and failure exit write nothing
    // at all.
    const std::string header = "printf 'LXIM\\001\\000\\000\\000' >&3";
    struct case_t {
        const char* name;
        std::string body;
        std::string reason;
    };
    // Each case pairs a script body with a fragment that must appear somewhere in the error text,
    // so the full messages may carry more.
    const case_t cases[] = {
        {"crash", header + "; kill -SEGV $$", "the importer stopped (signal 11)"},
        {"abort", "kill -ABRT $$", "the importer stopped (signal 6)"},
        {"exit without a model", header + "; exit 0", "the importer's output ends before the model does"},
        {"failure exit", "exit 9", "the importer stopped (exit code 9)"},
        {"garbage", "printf 'GIF89a....' >&3", "the importer's output is malformed"},
        {"record too long", header + "; printf '\\005\\377\\377\\377\\177' >&3", "the importer's output is malformed"},
        {"own error", header + "; printf '\\002\\012\\000\\000\\000\\006\\000\\000\\000no way' >&3; exit 1", "no way"},
    };
    // The offset &c - cases gives each case its own script, for example importer_3 for "failure
    // exit".
    for (const auto& c : cases)
        EXPECT_NE(reason(script(std::string("importer_") + std::to_string(&c - cases), c.body)).find(c.reason), std::string::npos) << c.name;
}

// The spin script uses processor time only, so the limit {0, 1, 0}, with 1 in the
// processor-seconds field, is the one that ends it; the message must name that limit.
TEST_F(import_process_test, limits_end_the_importer_and_say_which)
{
    // A busy loop runs into the processor-time limit.
    EXPECT_EQ(reason(script("spin", "while :; do :; done"), {0, 1, 0}), "the importer ran out of processor time (limit 1 s)");
    // Endless output stops at the output limit, without the program keeping it.
    const std::string endless = "printf 'LXIM\\001\\000\\000\\000\\005\\000\\000\\000\\100' >&3; exec cat /dev/zero >&3";
    // exec cat /dev/zero writes zeros to descriptor 3 without end; 8u << 20 is 8388608 bytes, the
    // 8 MiB the message reports.
    EXPECT_EQ(reason(script("flood", endless), {0, 0, 8u << 20}), "the importer's output exceeded its limit of 8 MiB");
}

TEST_F(import_process_test, a_blocked_importer_ends_at_its_time_limit)
{
    // Blocked without using the processor (as in opening a named pipe): its processor time
    // never runs out, its blocked time does.
    const auto start = clock_type::now();
    // sleep uses no processor time, so the 1 s processor limit never fires; the message must
    // instead name the blocked-time limit of 7 s.
    EXPECT_EQ(reason(script("blocked", "exec sleep 100"), {0, 1, 0}), "the importer was blocked too long (limit 7 s)");
    // Fifteen seconds is far below sleep's 100, so passing proves the blocked limit ended the run.
    EXPECT_LT(clock_type::now() - start, std::chrono::seconds(15));
}

TEST_F(import_process_test, the_importers_limits_follow_the_files_size_under_the_ceilings)
{
    // The stand-in tells its limits: soft and hard processor seconds, soft address space KiB.
    const fs::path teller = script("teller", "echo $(ulimit -St) $(ulimit -Ht) $(ulimit -Sv) > \"$1.limits\"; exit 1");
    // teller writes its limits to "$1.limits", next to the model path it is given, and exits 1, so
    // every run throws import_error before the file is read back.
    const auto limits_for = [&](const fs::path& model, const import_limits_t& ceilings) {
        EXPECT_THROW(run_importer(teller, model, {}, ceilings), import_error);
        std::ifstream in(model.string() + ".limits");
        std::string text;
        std::getline(in, text);
        return text;
    };
    // The shell's ulimit -v reports KiB, so expected address-space bytes are shifted right by 10.
    const auto kib = [](std::uint64_t bytes) { return std::to_string(bytes >> 10); };
    const fs::path small = write("small.obj", std::string(1000, 'v'));
    const fs::path large = write("large.obj", "");
    // resize_file gives a 200 MiB file without writing data; only its size matters, since teller
    // never reads it.
    fs::resize_file(large, 200ull << 20);
    // The fields are the address-space ceiling in bytes, processor seconds and output bytes: roomy
    // allows 64 GiB and 600 s, tight allows 3 GiB and 60 s.
    const import_limits_t roomy{64ull << 30, 600, 0}, tight{3ull << 30, 60, 0};
    struct case_t {
        fs::path model;
        import_limits_t ceilings;
        std::string expected;
    };
    // The soft processor limit grows with the file, 10 s for 1000 bytes and 210 s for 200 MiB,
    // while the hard one is the ceiling plus one (601, 61). Under tight, 210 is capped to 60 and
    // the address space to 3 GiB.
    const case_t cases[] = {
        {small, roomy, "10 601 " + kib(model_io::import_budget(1000).address_space_bytes)},
        {large, roomy, "210 601 " + kib(model_io::import_budget(200ull << 20).address_space_bytes)},
        {large, tight, "60 61 " + kib(3ull << 30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(limits_for(c.model, c.ceilings), c.expected) << c.model;
}

TEST_F(import_process_test, cancel_ends_a_silent_importer_at_once)
{
    const fs::path sleeper = script("sleeper", "exec sleep 100");
    const auto start = clock_type::now();
    int calls = 0;
    // The callback answers true twice and false on the third call; as the sleeper writes nothing,
    // those calls must come while the importer is silent.
    EXPECT_EQ(reason(sleeper, {}, [&](float f, const std::string&) { return ++calls < 3; }), "cancelled");
    EXPECT_EQ(calls, 3) << "the progress is asked while the importer is quiet";
    // Under 2 seconds shows the cancel ended the 100-second sleep at once, without waiting for it.
    EXPECT_LT(clock_type::now() - start, std::chrono::seconds(2));
}

TEST_F(import_process_test, the_full_message_names_the_file_and_the_reason)
{
    // A file the importer cannot read, through the program's entry point.
    const fs::path file = write("noise.obj", "this is not\x01\x02 a model\n");
    std::uint64_t count = 0;
    // import_asset reports the failure on stdout and returns false, so the output is captured to
    // inspect the message.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(import_asset(create_scenix(), file, {}, count, {}));
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 succeeds only at 0, which makes this a starts-with test on the full
    // message prefix.
    EXPECT_EQ(out.rfind("Import failed: " + file.string() + " could not be imported: ", 0), 0u) << out;
}

} // namespace
