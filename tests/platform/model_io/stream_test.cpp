/*
 * Checks that encode_stream and decode_stream carry a model through bytes unchanged, and that a
 * stream_reader fed the same bytes one at a time ends with the same model. It also checks that
 * progress and error records from a stream_writer reach the reader. sample_model builds a model
 * that touches every record kind, and expect_same compares two models field by field. find and put
 * locate single fields in an encoded stream and overwrite them, so that damaged copies can be
 * given to decode_stream. Each damaged stream must raise stream_error, while an importer's error
 * record surfaces as a plain std::runtime_error carrying its message.
 */
#include "model_io/stream_format.h"
#include "model_io/stream_reader.h"
#include "model_io/stream_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace {

using namespace model_io;

// A small model that uses every record kind and field.
model_t sample_model()
{
    model_t m;
    texture_t jpeg;
    jpeg.index = 0;
    // Only the jpeg bytes are set on this texture; the raw one below uses width, height and rgb
    // instead, with 2 × 1 pixels × 3 values = 6 rgb entries.
    jpeg.jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    texture_t raw;
    raw.index = 1;
    raw.width = 2;
    raw.height = 1;
    raw.rgb = {1, 2, 3, 4, 5, 6};
    m.textures = {jpeg, raw};
    material_t red;
    red.name = "Red";
    red.basecolor = vec3{0.8f, 0.1f, 0.1f};
    red.roughness = 0.25f;
    red.emission_colour = vec3{2.f, 1.f, 0.f};
    red.emission_intensity = 3.f;
    // One texture is referred to by path (-1 in the first field) and one by embedded index 1, with
    // the opacity texture left unset; expect_same checks all three outcomes.
    red.basecolor_texture = texture_ref_t{-1, "textures/red.jpg"};
    red.normal_texture = texture_ref_t{1, ""};
    red.two_sided = true;
    m.materials = {red, material_t{}};
    mesh_t quad;
    quad.name = "Quad";
    // With quads set, indices come in groups of four, so the four indices below make one face; the
    // malformed-stream test relies on a count of 3 not forming whole faces.
    quad.quads = true;
    quad.material = 0;
    quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    quad.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    quad.uv_sets = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    quad.colour_sets = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}}};
    quad.indices = {0, 1, 2, 3};
    // A default-constructed mesh checks that an entry with nothing set also survives, since
    // expect_same compares every mesh.
    m.meshes = {quad, mesh_t{}};
    m.cameras = {{"View", 40.f, {0, 0, 5}, {0, 0, 0}, {0, 1, 0}}};
    m.lights = {{"Lamp", {1, 2, 3}, {1, 1, 1}}};
    node_t root;
    root.name = "Root";
    root.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    node_t child = root;
    child.name = "Child";
    child.parent = 0;
    child.matrix[3] = 7.f;
    child.meshes = {0, 1};
    // Node 2 starts as a copy of node 1 and is then re-parented to it, giving the chain 0 ← 1 ← 2
    // in which each parent comes before its child.
    m.nodes = {root, child, child};
    m.nodes[2].parent = 1;
    return m;
}

// Asserts each list's length and compares most fields, but materials, cameras and lights only at
// index 0; b's texture references are checked against the literal values from sample_model, so b
// must be the decoded copy.
void expect_same(const model_t& a, const model_t& b)
{
    ASSERT_EQ(a.textures.size(), b.textures.size());
    for (std::size_t i = 0; i < a.textures.size(); ++i) {
        EXPECT_EQ(a.textures[i].index, b.textures[i].index);
        EXPECT_EQ(a.textures[i].jpeg, b.textures[i].jpeg);
        EXPECT_EQ(a.textures[i].rgb, b.textures[i].rgb);
        EXPECT_EQ(a.textures[i].width, b.textures[i].width);
    }
    ASSERT_EQ(a.materials.size(), b.materials.size());
    const material_t &x = a.materials[0], &y = b.materials[0];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.basecolor, y.basecolor);
    EXPECT_EQ(x.metallic, y.metallic);
    EXPECT_EQ(x.roughness, y.roughness);
    EXPECT_EQ(x.emission_colour, y.emission_colour);
    EXPECT_EQ(x.emission_intensity, y.emission_intensity);
    ASSERT_TRUE(y.basecolor_texture && y.normal_texture);
    EXPECT_EQ(y.basecolor_texture->path, "textures/red.jpg");
    EXPECT_EQ(y.normal_texture->embedded, 1);
    EXPECT_FALSE(y.opacity_texture);
    EXPECT_EQ(x.two_sided, y.two_sided);
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (std::size_t i = 0; i < a.meshes.size(); ++i) {
        EXPECT_EQ(a.meshes[i].name, b.meshes[i].name);
        EXPECT_EQ(a.meshes[i].quads, b.meshes[i].quads);
        EXPECT_EQ(a.meshes[i].positions, b.meshes[i].positions);
        EXPECT_EQ(a.meshes[i].normals, b.meshes[i].normals);
        EXPECT_EQ(a.meshes[i].uv_sets, b.meshes[i].uv_sets);
        EXPECT_EQ(a.meshes[i].colour_sets, b.meshes[i].colour_sets);
        EXPECT_EQ(a.meshes[i].indices, b.meshes[i].indices);
    }
    ASSERT_EQ(a.cameras.size(), b.cameras.size());
    EXPECT_EQ(a.cameras[0].eye, b.cameras[0].eye);
    EXPECT_EQ(a.cameras[0].vertical_fov, b.cameras[0].vertical_fov);
    ASSERT_EQ(a.lights.size(), b.lights.size());
    EXPECT_EQ(a.lights[0].position, b.lights[0].position);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        EXPECT_EQ(a.nodes[i].name, b.nodes[i].name);
        EXPECT_EQ(a.nodes[i].parent, b.nodes[i].parent);
        EXPECT_EQ(a.nodes[i].matrix, b.nodes[i].matrix);
        EXPECT_EQ(a.nodes[i].meshes, b.nodes[i].meshes);
    }
}

TEST(model_stream, a_model_comes_back_unchanged_whatever_the_pieces)
{
    const model_t m = sample_model();
    const auto bytes = encode_stream(m);
    expect_same(m, decode_stream(bytes.data(), bytes.size()));
    // The pipe hands over pieces of any size: one byte at a time gives the same model.
    stream_reader reader;
    // complete() is checked before every feed, including the one carrying the last byte, so the
    // reader may report completion only once every byte has arrived.
    for (std::uint8_t b : bytes) {
        EXPECT_FALSE(reader.complete());
        reader.feed(&b, 1);
    }
    ASSERT_TRUE(reader.complete());
    expect_same(m, reader.take_model());
}

TEST(model_stream, progress_and_error_records_reach_the_reader)
{
    std::vector<std::uint8_t> bytes;
    // The sink appends each chunk the writer emits, so bytes ends up holding exactly what a reader
    // would receive.
    stream_writer w([&](const void* d, std::size_t n) { bytes.insert(bytes.end(), (const std::uint8_t*)d, (const std::uint8_t*)d + n); });
    w.progress(0.25f);
    w.progress(0.5f);
    w.error("PLY: unexpected end of file");
    stream_reader reader;
    reader.feed(bytes.data(), bytes.size());
    // The reader reports the latest progress value: 0.25 then 0.5 gives 0.5.
    EXPECT_EQ(reader.progress(), 0.5f);
    ASSERT_TRUE(reader.error());
    EXPECT_EQ(*reader.error(), "PLY: unexpected end of file");
    EXPECT_FALSE(reader.complete());
    // The stream_error handler comes first, so a malformed-stream exception never reaches the
    // runtime_error handler, which expects the importer's message word for word.
    try {
        decode_stream(bytes.data(), bytes.size());
        FAIL() << "an error record is an error";
    } catch (const stream_error&) {
        FAIL() << "the importer's message is not a malformed stream";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "PLY: unexpected end of file");
    }
}

// Byte positions of the fields edited below, found by writing a model whose only mesh has
// recognisable values.
std::size_t find(const std::vector<std::uint8_t>& bytes, const void* pattern, std::size_t n)
{
    // The bound i + n <= size keeps memcmp inside the buffer; on no match a failure is recorded
    // and 0 is returned.
    for (std::size_t i = 0; i + n <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, pattern, n) == 0)
            return i;
    ADD_FAILURE() << "pattern not found";
    return 0;
}

template <class T>
void put(std::vector<std::uint8_t>& bytes, std::size_t at, T v)
{
    // Writes sizeof(T) bytes of v in host byte order; the caller must keep at + sizeof(T) within
    // bytes.
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

TEST(model_stream, malformed_streams_are_refused_before_they_cost_memory)
{
    model_t m = sample_model();
    m.meshes[0].positions[1] = {1.25f, 0.f, 0.f}; // a value found nowhere else
    const auto good = encode_stream(m);
    // These patterns are host-order values, so the searches match only if the stream stores the
    // indices and floats the same way.
    const std::uint32_t quad_indices[] = {0, 1, 2, 3};
    const std::size_t index_at = find(good, quad_indices, sizeof quad_indices);
    const std::size_t index_count_at = index_at - 4;
    const float marker = 1.25f;
    const std::size_t position_at = find(good, &marker, sizeof marker);
    const std::size_t root_parent_at = find(good, "Root", 4) + 4; // the parent follows the name

    struct case_t {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // The fixed offsets put the magic at 0, the version at 4, the first record's kind at 8 and its
    // length at 9, where 0x80000000 claims 2^31 bytes. index_at + 12 is the fourth index (3 × 4
    // bytes in), set to 4 although only positions 0 to 3 exist. 0x40000000 indices of 4 bytes need
    // 4 GiB.
    const case_t cases[] = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"other version", [](auto& b) { b[4] = 2; }},
        {"unknown record", [](auto& b) { b[8] = 77; }},
        {"record claims 2 GiB", [](auto& b) { put<std::uint32_t>(b, 9, 0x80000000u); }},
        {"index past the vertices", [&](auto& b) { put<std::uint32_t>(b, index_at + 12, 4); }},
        {"index count beyond its record", [&](auto& b) { put<std::uint32_t>(b, index_count_at, 0x40000000u); }},
        {"index count not whole faces", [&](auto& b) { put<std::uint32_t>(b, index_count_at, 3); }},
        {"position not finite", [&](auto& b) { put<float>(b, position_at, std::numeric_limits<float>::quiet_NaN()); }},
        {"root with a parent", [&](auto& b) { put<std::int32_t>(b, root_parent_at, 5); }},
        {"bytes after the end", [](auto& b) { b.push_back(1); }},
        {"cut before the end record", [](auto& b) { b.resize(b.size() - 5); }},
        {"cut inside a record", [&](auto& b) { b.resize(index_at + 2); }},
    };
    for (const auto& c : cases) {
        // Each case damages a fresh copy of good, so one case's edit never carries into the next.
        auto bytes = good;
        c.damage(bytes);
        EXPECT_THROW(decode_stream(bytes.data(), bytes.size()), stream_error) << c.name;
    }
}

TEST(model_stream, node_trees_only_point_backwards_and_at_real_meshes)
{
    // encode_stream writes each of these bad models without throwing; only decode_stream checks
    // the node tree.
    model_t forward = sample_model();
    forward.nodes[1].parent = 2; // a parent that comes later could close a cycle
    auto bytes = encode_stream(forward);
    EXPECT_THROW(decode_stream(bytes.data(), bytes.size()), stream_error);

    model_t missing = sample_model();
    // The model has only meshes 0 and 1.
    missing.nodes[1].meshes = {5};
    bytes = encode_stream(missing);
    EXPECT_THROW(decode_stream(bytes.data(), bytes.size()), stream_error);

    model_t empty = sample_model();
    // A model with no nodes at all is refused too.
    empty.nodes.clear();
    bytes = encode_stream(empty);
    EXPECT_THROW(decode_stream(bytes.data(), bytes.size()), stream_error);
}

} // namespace
