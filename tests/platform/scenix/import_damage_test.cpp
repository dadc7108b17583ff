// Damaged model files, made here from small good ones by truncation, bit flips and edited
// numbers: every import ends within 10 s, with an error or a sound model, and neither
// crashes nor bloats this process.

#include "scenix/factory.h"
#include "scenix/import.h"
#include "scenix/lookup.h"
#include "scenix/scenix.h"
#include "support/resident_memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

namespace {

using namespace scenix;
namespace fs = std::filesystem;

std::string binary_ply()
{
    std::string s = "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                    "element face 2\nproperty list uchar int vertex_indices\nend_header\n";
    const float v[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    s.append(reinterpret_cast<const char*>(v), sizeof v);
    const std::int32_t faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& f : faces) {
        s.push_back(char(3));
        s.append(reinterpret_cast<const char*>(f), sizeof f);
    }
    return s;
}

const char* ascii_ply = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                        "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n";

const char* off = "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n";

const char* obj = "o Box\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\nf 1/1/1 2/1/1 3/1/1 4/1/1\n";

const char* collada = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_effects><effect id="red-fx"><profile_COMMON><technique sid="common"><lambert><diffuse><color>0.8 0.1 0.1 1</color></diffuse></lambert></technique></profile_COMMON></effect></library_effects>
  <library_materials><material id="red" name="Red"><instance_effect url="#red-fx"/></material></library_materials>
  <library_geometries><geometry id="tri" name="Tri"><mesh>
    <source id="tri-pos"><float_array id="tri-pos-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#tri-pos-array" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
    <triangles material="mat" count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="n" name="Tri"><instance_geometry url="#tri"><bind_material><technique_common><instance_material symbol="mat" target="#red"/></technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";

// One triangle; the buffer is the 36 bytes of positions and 6 of indices, base64 below.
std::string gltf()
{
    const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint16_t i[] = {0, 1, 2};
    std::string bytes(reinterpret_cast<const char*>(v), sizeof v);
    bytes.append(reinterpret_cast<const char*>(i), sizeof i);
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    for (std::size_t k = 0; k < bytes.size(); k += 3) {
        const unsigned a = std::uint8_t(bytes[k]), b = k + 1 < bytes.size() ? std::uint8_t(bytes[k + 1]) : 0,
                       c = k + 2 < bytes.size() ? std::uint8_t(bytes[k + 2]) : 0;
        const unsigned w = a << 16 | b << 8 | c;
        b64 += digits[w >> 18 & 63];
        b64 += digits[w >> 12 & 63];
        b64 += k + 1 < bytes.size() ? digits[w >> 6 & 63] : '=';
        b64 += k + 2 < bytes.size() ? digits[w & 63] : '=';
    }
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Part", "mesh": 0}],
  "meshes": [{"name": "Triangle", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "buffers": [{"byteLength": 42, "uri": "data:application/octet-stream;base64,)" +
           b64 + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
                {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
}

struct case_t {
    case_t(std::string n, std::string b, bool fail = false) : name(std::move(n)), bytes(std::move(b)), must_fail(fail) {}
    std::string name; // file name, its extension picks the reader
    std::string bytes;
    bool must_fail;
};

std::string edited(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::vector<case_t> damaged_files()
{
    const std::pair<std::string, std::string> models[] = {
        {"binary.ply", binary_ply()}, {"ascii.ply", ascii_ply}, {"model.off", off}, {"model.obj", obj}, {"model.dae", collada}, {"model.gltf", gltf()},
    };
    std::vector<case_t> cases;
    for (const auto& [name, bytes] : models) {
        for (std::size_t cut : {std::size_t(22), bytes.size() / 3, bytes.size() * 2 / 3, bytes.size() - 1})
            cases.push_back({"cut" + std::to_string(cut) + "_" + name, bytes.substr(0, cut)});
        for (std::size_t k = 0; k < 24; ++k) { // bits spread over the whole file
            std::string flipped = bytes;
            flipped[k * bytes.size() / 24] ^= char(1 << (k % 8));
            cases.push_back({"flip" + std::to_string(k) + "_" + name, flipped});
        }
    }
    const std::string ply = binary_ply(), dae = collada, gl = gltf();
    cases.push_back({"huge_vertices.off", edited(off, "4 2 0", "350000000000 2 0"), true});
    cases.push_back({"huge_faces.off", edited(off, "4 2 0", "4 2000000000 0"), true});
    cases.push_back({"huge_vertices.ply", edited(ply, "vertex 4", "vertex 350000000"), true});
    cases.push_back({"huge_faces.ply", edited(ply, "face 2", "face 2000000000"), true});
    cases.push_back({"bad_header.ply", edited(ascii_ply, "property float y", "property flaot y"), true});
    cases.push_back({"huge_array.dae", edited(dae, R"(count="9")", R"(count="900000000")")});
    cases.push_back({"huge_accessor.dae", edited(dae, R"(count="3" stride="3")", R"(count="300000000" stride="3")")});
    cases.push_back({"huge_triangles.dae", edited(dae, R"(count="1")", R"(count="1000000000")")});
    cases.push_back({"huge_accessor.gltf", edited(gl, R"("count": 3, "type": "VEC3")", R"("count": 3000000000, "type": "VEC3")"), true});
    cases.push_back({"huge_buffer.gltf", edited(gl, R"("byteLength": 42)", R"("byteLength": 4200000000)"), true});
    return cases;
}

// An imported model must be sound: every index inside its positions, positions finite.
void expect_sound(const plexo::iptr<i_asset_t>& asset, const std::string& name)
{
    auto graph = create_scenix();
    const path_t top = {plexo::ustring("Model")};
    path_node_set_t nodes{graph->make_path_node(top, plexo::iptr<i_node_t>::query(asset, iid_node))};
    make_path_nodes(graph, top, asset, nodes);
    graph->add_path_nodes(nodes);
    for (const auto& n : *graph->get_path_nodes()) {
        const auto instance = plexo::iptr<i_geometry_instance_t>::query(n->get_node(), iid_geometry_instance);
        if (!instance)
            continue;
        const auto mesh = plexo::iptr<i_mesh_t>::query(instance->get_geometry(), iid_mesh);
        ASSERT_TRUE(mesh) << name;
        for (auto i : mesh->get_indices())
            ASSERT_LT(i, mesh->get_positions().size()) << name;
        for (const auto& p : mesh->get_positions())
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << name;
    }
}

// One import of a case written to `file` through the program's entry point: the model (or
// nothing), what it said on standard output and how long it took.
struct import_run_t {
    plexo::iptr<i_asset_t> asset;
    std::string said;
    double seconds = 0;
};

import_run_t import_case(const fs::path& file, const case_t& c)
{
    std::ofstream(file, std::ios::binary) << c.bytes;
    std::uint64_t count = 0;
    import_run_t run;
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    run.asset = import_asset(create_scenix(), file, {}, count, {});
    run.said = testing::internal::GetCapturedStdout();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// A sanitizer build reserves terabytes of address space for its shadow memory before main:
// the importer would die at start-up under any address-space limit, so there the runaway
// reader is stopped by processor time alone.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint64_t address_space_limit = 0;
#else
constexpr std::uint64_t address_space_limit = 1ull << 30;
#endif

TEST(import_damage, damaged_models_end_in_an_error_or_a_sound_model)
{
    // Tight limits, as a user would set to keep the machine responsive: a runaway reader
    // is stopped after 2 s of processor time or 1 GiB of address space.
    const import_limits_t before = import_limits();
    set_import_limits({address_space_limit, 2, 256ull << 20});
    const fs::path folder = fs::temp_directory_path() / ("scenix_damage_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    int failures = 0;
    for (const auto& c : damaged_files()) {
        const fs::path file = folder / c.name;
        const import_run_t run = import_case(file, c);
        const auto& [asset, said, seconds] = run;
        // The processor-time limit stops a runaway reader; the wall-clock bound only
        // catches one the limit missed, with room for a loaded machine.
        EXPECT_LT(seconds, 60.0) << c.name;
        if (asset) {
            EXPECT_FALSE(c.must_fail) << c.name << " was imported";
            expect_sound(asset, c.name);
        } else {
            ++failures;
            EXPECT_NE(said.find("Import failed: " + file.string() + " could not be imported: "), std::string::npos) << said;
        }
    }
    EXPECT_GT(failures, 20) << "the damage reached the readers";
    EXPECT_LT(test_support::peak_resident_bytes(), 1ull << 30);
    set_import_limits(before);
    fs::remove_all(folder);
}

// Under the limits every import gets by default (no ceiling set): a damaged small file
// ends at a budget of its size (10 s of processor time, about 1 GiB), the importer under
// 2 GB, this process under 1 GB. A header cut inside its property lines sends the PLY
// reader into a loop that uses no memory; counts far beyond the file send readers after
// memory.
TEST(import_damage, damaged_small_files_end_within_the_budget_of_their_size)
{
    set_import_limits(default_import_limits());
    const fs::path folder = fs::temp_directory_path() / ("scenix_budget_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const std::string ply = binary_ply(), dae = collada;
    const case_t cases[] = {
        {"cut_header.ply", std::string(ascii_ply).substr(0, 46)},
        {"huge_vertices.ply", edited(ply, "vertex 4", "vertex 350000000")},
        {"huge_array.dae", edited(dae, R"(count="9")", R"(count="900000000")")},
        {"huge_triangles.dae", edited(dae, R"(count="1")", R"(count="1000000000")")},
    };
    for (const auto& c : cases) {
        const import_run_t run = import_case(folder / c.name, c);
        // 10 s of processor time are 10 to 15 s on a machine with a free core; the bound
        // leaves room for a loaded one.
        EXPECT_LT(run.seconds, 90.0) << c.name << ": " << run.said;
        if (run.asset)
            expect_sound(run.asset, c.name);
        if (&c == &cases[0]) {
            EXPECT_NE(run.said.find("ran out of processor time (limit 10 s)"), std::string::npos) << run.said;
        }
    }
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    if (address_space_limit > 0) { // a sanitizer build's importer is limited by time alone
        EXPECT_LT(std::uint64_t(children.ru_maxrss) << 10, 2ull << 30) << "the importer's peak";
    }
    EXPECT_LT(test_support::peak_resident_bytes(), 1ull << 30);
    fs::remove_all(folder);
}

} // namespace
