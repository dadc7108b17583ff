/*
 * Encodes a model_t as the importer stream. The constructor sends the header to the sink at once.
 * Each record is assembled in a payload_t and passed through record as a five-byte head followed
 * by its payload. model writes textures, materials, meshes, cameras, lights and nodes in that
 * order, then the end record, laying out every field as the reader's read_* helpers expect.
 * Strings and attribute-set counts are cut to the format's bounds, while arrays too long for a
 * 32-bit count and records over max_record_bytes throw std::length_error.
 */
#include "model_io/stream_writer.h"

#include <cstring>
#include <stdexcept>

namespace model_io {

namespace {

// One record's payload, built field by field in the reader's order.
class payload_t {
public:
    std::vector<std::uint8_t> bytes;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u32(std::uint32_t v) { raw(&v, sizeof v); }
    void i32(std::int32_t v) { raw(&v, sizeof v); }
    void f32(float v) { raw(&v, sizeof v); }
    void text(const std::string& s, std::size_t limit = max_string_bytes)
    {
        const std::string cut = s.substr(0, limit); // over-long names are shortened, not refused
        u32(std::uint32_t(cut.size()));
        raw(cut.data(), cut.size());
    }
    template <std::size_t N>
    void floats(const std::array<float, N>& v) { raw(v.data(), sizeof(float) * N); }
    template <class T>
    void array(const std::vector<T>& v)
    {
        u32(count(v.size()));
        raw(v.data(), v.size() * sizeof(T));
    }
    void raw(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    static std::uint32_t count(std::size_t n)
    {
        // Counts are 32-bit in the stream, so a longer vector throws instead of wrapping to a
        // small count.
        if (n > std::uint32_t(-1))
            throw std::length_error("model_io: array too long for the stream");
        return std::uint32_t(n);
    }
};

// Vectors of vec3 and vec4 are copied as raw bytes and read back by sizeof(T), so any padding
// would shift every field after them.
static_assert(sizeof(vec3) == 12 && sizeof(vec4) == 16, "arrays are written as packed floats");

void texture_ref(payload_t& p, const std::optional<texture_ref_t>& t)
{
    // An absent reference is the flag byte alone, matching the reader's texture_ref.
    p.u8(t ? 1 : 0);
    if (t) {
        p.i32(t->embedded);
        p.text(t->path);
    }
}

template <class T>
void optional_value(payload_t& p, const std::optional<T>& v)
{
    // The value is written even when absent (as zero), because the reader's unit_value and colour
    // always consume it.
    p.u8(v ? 1 : 0);
    if constexpr (std::is_same_v<T, float>)
        p.f32(v ? *v : 0.f);
    else
        p.floats(v ? *v : T{});
}

} // namespace

stream_writer::stream_writer(sink_t sink) : m_sink(std::move(sink))
{
    payload_t h;
    h.raw(stream_magic, sizeof stream_magic);
    h.u32(stream_version);
    // The sink is called during construction, so it must be ready before the writer is made.
    m_sink(h.bytes.data(), h.bytes.size());
}

void stream_writer::record(record_tag tag, const std::vector<std::uint8_t>& payload)
{
    // Checked before the head goes out, so a refused record leaves nothing half written in the
    // sink.
    if (payload.size() > max_record_bytes)
        throw std::length_error("model_io: record larger than the stream allows");
    payload_t head;
    head.u8(std::uint8_t(tag));
    head.u32(std::uint32_t(payload.size()));
    m_sink(head.bytes.data(), head.bytes.size());
    // The end record has no payload; its head alone is sent.
    if (!payload.empty())
        m_sink(payload.data(), payload.size());
}

void stream_writer::progress(float fraction)
{
    payload_t p;
    p.f32(fraction);
    record(record_tag::progress, p.bytes);
}

void stream_writer::error(const std::string& message)
{
    payload_t p;
    p.text(message, max_message_bytes);
    record(record_tag::error, p.bytes);
}

void stream_writer::model(const model_t& m)
{
    for (const auto& t : m.textures) {
        payload_t p;
        p.u32(t.index);
        // Flag 1 means raw RGB pixels; a texture with JPEG bytes gets 0, and its width, height and
        // pixels are not written.
        p.u8(t.jpeg.empty() ? 1 : 0);
        if (t.jpeg.empty()) {
            p.u32(t.width);
            p.u32(t.height);
            p.array(t.rgb);
        } else {
            p.array(t.jpeg);
        }
        record(record_tag::texture, p.bytes);
    }
    for (const auto& mat : m.materials) {
        payload_t p;
        p.text(mat.name);
        optional_value(p, mat.basecolor);
        optional_value(p, mat.metallic);
        optional_value(p, mat.roughness);
        optional_value(p, mat.opacity);
        optional_value(p, mat.emission_colour);
        p.f32(mat.emission_intensity);
        texture_ref(p, mat.basecolor_texture);
        texture_ref(p, mat.normal_texture);
        texture_ref(p, mat.opacity_texture);
        p.u8(mat.two_sided ? 1 : 0);
        record(record_tag::material, p.bytes);
    }
    for (const auto& mesh : m.meshes) {
        payload_t p;
        p.text(mesh.name);
        p.u8(mesh.quads ? 1 : 0);
        p.u32(mesh.material);
        p.array(mesh.positions);
        p.array(mesh.normals);
        // The count is a byte capped at max_attribute_sets, and the loop writes just that many
        // sets: a mesh with 10 uv sets sends its first 8.
        p.u8(std::uint8_t(std::min(mesh.uv_sets.size(), max_attribute_sets)));
        for (std::size_t s = 0; s < mesh.uv_sets.size() && s < max_attribute_sets; ++s)
            p.array(mesh.uv_sets[s]);
        p.u8(std::uint8_t(std::min(mesh.colour_sets.size(), max_attribute_sets)));
        for (std::size_t s = 0; s < mesh.colour_sets.size() && s < max_attribute_sets; ++s)
            p.array(mesh.colour_sets[s]);
        p.array(mesh.indices);
        record(record_tag::mesh, p.bytes);
    }
    for (const auto& c : m.cameras) {
        payload_t p;
        p.text(c.name);
        p.f32(c.vertical_fov);
        p.floats(c.eye);
        p.floats(c.target);
        p.floats(c.up);
        record(record_tag::camera, p.bytes);
    }
    for (const auto& l : m.lights) {
        payload_t p;
        p.text(l.name);
        p.floats(l.position);
        p.floats(l.colour);
        record(record_tag::light, p.bytes);
    }
    // Nodes go out in list order, which the reader requires to start with the root and to place
    // each parent before its children.
    for (const auto& n : m.nodes) {
        payload_t p;
        p.text(n.name);
        p.i32(n.parent);
        p.floats(n.matrix);
        p.array(n.meshes);
        record(record_tag::node, p.bytes);
    }
    record(record_tag::end, {});
}

std::vector<std::uint8_t> encode_stream(const model_t& m)
{
    std::vector<std::uint8_t> out;
    // The sink appends to out by reference; the writer does not outlive this call.
    stream_writer w([&](const void* data, std::size_t bytes) {
        const auto* b = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), b, b + bytes);
    });
    w.model(m);
    return out;
}

} // namespace model_io
