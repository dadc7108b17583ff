/*
 * Decodes the importer stream incrementally. feed gathers incoming bytes into m_buffer until it
 * holds m_wanted bytes, then step acts on that part. The parts run through three states, set by
 * next: header (8 bytes), record head (5 bytes) and payload (the record's length). parse_record
 * reads each payload with a cursor_t and the read_* helpers, which check every count, range and
 * reference as they go and throw stream_error through malformed. The end record runs finish for
 * the whole-model checks, and an end or error record leaves the reader in a final state that
 * refuses any further byte.
 */
#include "model_io/stream_reader.h"

#include "model_io/stream_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace model_io {

namespace {

// Every rejection passes through here, so each one carries the same prefix and the stream_error
// type, which callers can tell apart from the importer's own error message.
[[noreturn]] void malformed(const std::string& what) { throw stream_error("malformed importer stream: " + what); }

// Reads one record's fields in order; every read is checked against what is left.
class cursor_t {
public:
    // The cursor borrows the record's bytes, so it must not outlive the buffer it points into.
    cursor_t(const std::uint8_t* data, std::size_t bytes) : m_p(data), m_end(data + bytes) {}

    std::size_t left() const { return std::size_t(m_end - m_p); }
    void raw(void* out, std::size_t n)
    {
        if (n == 0)
            return; // an empty array's storage may be null
        if (n > left())
            malformed("record shorter than its fields");
        std::memcpy(out, m_p, n);
        m_p += n;
    }
    template <class T>
    T value()
    {
        // T is only a plain number type here (u8, u32, i32, float), so copying its bytes is the
        // whole decoding; a record that ends early throws before v is used.
        T v;
        raw(&v, sizeof v);
        return v;
    }
    std::uint8_t u8() { return value<std::uint8_t>(); }
    std::uint32_t u32() { return value<std::uint32_t>(); }
    std::int32_t i32() { return value<std::int32_t>(); }
    float f32() { return value<float>(); }
    bool flag()
    {
        // Any byte other than 0 or 1 is refused, so a damaged byte cannot pass as true and shift
        // how the following fields are read.
        const auto v = u8();
        if (v > 1)
            malformed("flag other than 0 or 1");
        return v == 1;
    }
    std::string text(std::size_t limit = max_string_bytes)
    {
        // The length is checked against the caller's limit (64 KiB for names, 1 MiB for the error
        // message) and against the bytes left, before the string is built; a length of 70000 fails
        // even when the record holds that many bytes.
        const std::size_t n = u32();
        if (n > limit || n > left())
            malformed("string longer than allowed");
        std::string s(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        return s;
    }
    template <std::size_t N>
    std::array<float, N> floats()
    {
        // Fixed-size fields carry no count: N floats take 4·N bytes, e.g. 64 for a node matrix.
        std::array<float, N> v;
        raw(v.data(), sizeof v);
        return v;
    }
    // An array whose count is checked against the bytes left before it is allocated.
    template <class T>
    std::vector<T> array()
    {
        const std::size_t n = u32();
        // Dividing the bytes left by sizeof(T), instead of multiplying n by it, cannot overflow:
        // with 100 bytes left, a vec3 array may hold at most 8 items, so a huge count is refused
        // before the vector is sized.
        if (n > left() / sizeof(T))
            malformed("array longer than its record");
        std::vector<T> v(n);
        raw(v.data(), n * sizeof(T));
        return v;
    }
    void done() const
    {
        if (left() != 0)
            malformed("record longer than its fields");
    }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
};

template <std::size_t N>
bool finite(const std::array<float, N>& v)
{
    return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
}

template <class T>
void add(std::vector<T>& list, T&& item, const char* kind)
{
    // The bound holds for each list separately and is tested before the append, so a list stops at
    // exactly max_items.
    if (list.size() >= max_items)
        malformed(std::string("too many ") + kind);
    list.push_back(std::move(item));
}

std::optional<texture_ref_t> texture_ref(cursor_t& c)
{
    // An absent reference is the flag byte alone; unlike unit_value and colour, nothing follows
    // it, matching the writer's texture_ref.
    if (!c.flag())
        return std::nullopt;
    texture_ref_t t;
    t.embedded = c.i32();
    t.path = c.text();
    return t;
}

std::optional<float> unit_value(cursor_t& c)
{
    const bool present = c.flag();
    // The float is read even when absent, because the field always takes its four bytes; only a
    // present value is range-checked, and the negated comparison also refuses NaN.
    const float v = c.f32();
    if (!present)
        return std::nullopt;
    if (!(v >= 0.f && v <= 1.f))
        malformed("material value outside [0, 1]");
    return v;
}

std::optional<vec3> colour(cursor_t& c)
{
    const bool present = c.flag();
    // Same layout as unit_value: a flag, then twelve bytes of floats that are skipped when the
    // flag is 0.
    const vec3 v = c.floats<3>();
    if (!present)
        return std::nullopt;
    if (!finite(v))
        malformed("colour not finite");
    return v;
}

texture_t read_texture(cursor_t& c)
{
    texture_t t;
    t.index = c.u32();
    // Flag 1 means raw RGB pixels with their size; flag 0 means encoded JPEG bytes.
    if (c.flag()) {
        t.width = c.u32();
        t.height = c.u32();
        t.rgb = c.array<std::uint8_t>();
        // The product is formed in 64 bits because 65500 × 65500 × 3 is about 12.9 billion, beyond
        // 32 bits; the pixel array must match it exactly, at three bytes per pixel.
        if (t.width == 0 || t.height == 0 || t.width > max_texture_side || t.height > max_texture_side ||
            std::uint64_t(t.width) * t.height * 3 != t.rgb.size())
            malformed("texture size does not match its pixels");
    } else {
        t.jpeg = c.array<std::uint8_t>();
        if (t.jpeg.empty())
            malformed("empty texture");
    }
    return t;
}

material_t read_material(cursor_t& c)
{
    material_t m;
    m.name = c.text();
    m.basecolor = colour(c);
    m.metallic = unit_value(c);
    m.roughness = unit_value(c);
    m.opacity = unit_value(c);
    m.emission_colour = colour(c);
    m.emission_intensity = c.f32();
    if (!std::isfinite(m.emission_intensity))
        malformed("emission intensity not finite");
    m.basecolor_texture = texture_ref(c);
    m.normal_texture = texture_ref(c);
    m.opacity_texture = texture_ref(c);
    m.two_sided = c.flag();
    return m;
}

template <class T>
std::vector<std::vector<T>> attribute_sets(cursor_t& c, std::size_t vertices)
{
    // The set count is one byte, at most 8, and every set needs one entry per vertex: a mesh with
    // 4 positions needs 4 entries in each uv and colour set.
    const std::size_t n = c.u8();
    if (n > max_attribute_sets)
        malformed("too many attribute sets");
    std::vector<std::vector<T>> sets;
    for (std::size_t s = 0; s < n; ++s) {
        sets.push_back(c.array<T>());
        if (sets.back().size() != vertices)
            malformed("attribute set not one per vertex");
    }
    return sets;
}

mesh_t read_mesh(cursor_t& c)
{
    mesh_t m;
    m.name = c.text();
    m.quads = c.flag();
    m.material = c.u32();
    m.positions = c.array<vec3>();
    if (!std::all_of(m.positions.begin(), m.positions.end(), [](const vec3& p) { return finite(p); }))
        malformed("position not finite");
    m.normals = c.array<vec3>();
    // Normals are optional: an empty array passes, otherwise there must be one per position.
    if (!m.normals.empty() && m.normals.size() != m.positions.size())
        malformed("normals not one per vertex");
    m.uv_sets = attribute_sets<vec3>(c, m.positions.size());
    m.colour_sets = attribute_sets<vec4>(c, m.positions.size());
    m.indices = c.array<std::uint32_t>();
    // Quads take 4 indices per face and triangles 3, so 12 indices pass either way while 10 fail
    // both.
    if (m.indices.size() % (m.quads ? 4 : 3) != 0)
        malformed("index count not a whole number of faces");
    const std::size_t n = m.positions.size();
    // Every index must name an existing position: with 4 positions, index 4 is refused.
    if (std::any_of(m.indices.begin(), m.indices.end(), [n](std::uint32_t i) { return i >= n; }))
        malformed("index past the vertices");
    return m;
}

camera_t read_camera(cursor_t& c)
{
    camera_t cam;
    cam.name = c.text();
    cam.vertical_fov = c.f32();
    cam.eye = c.floats<3>();
    cam.target = c.floats<3>();
    cam.up = c.floats<3>();
    // The field of view must lie strictly between 0 and 180, and the negated form refuses NaN too.
    if (!(cam.vertical_fov > 0.f && cam.vertical_fov < 180.f) || !finite(cam.eye) || !finite(cam.target) || !finite(cam.up))
        malformed("camera values out of range");
    return cam;
}

light_t read_light(cursor_t& c)
{
    light_t l;
    l.name = c.text();
    l.position = c.floats<3>();
    l.colour = c.floats<3>();
    if (!finite(l.position) || !finite(l.colour))
        malformed("light values not finite");
    return l;
}

node_t read_node(cursor_t& c, std::size_t index)
{
    node_t n;
    n.name = c.text();
    n.parent = c.i32();
    // The first node must be the root (parent -1), and each later node must name an earlier one,
    // so parents precede children and no cycle can form; node 3 may have parent 0, 1 or 2, but not
    // 3 or -1.
    if (index == 0 ? n.parent != -1 : (n.parent < 0 || std::size_t(n.parent) >= index))
        malformed("node parent not an earlier node");
    n.matrix = c.floats<16>();
    if (!finite(n.matrix))
        malformed("node matrix not finite");
    // Mesh indices are checked in finish, once every mesh is known.
    n.meshes = c.array<std::uint32_t>();
    return n;
}

} // namespace

// Each pass either completes the current part and steps, or copies in as many bytes as that part
// still lacks; a piece spanning several records is split across passes.
void stream_reader::feed(const std::uint8_t* data, std::size_t bytes)
{
    for (;;) {
        // Tested before the byte count, so a part needing no more bytes, such as an empty end
        // record, is handled even when this piece is used up.
        if (m_buffer.size() == m_wanted) {
            step();
            continue;
        }
        if (bytes == 0)
            return;
        // Reached only with bytes still unread; in a final state m_wanted is the largest size_t,
        // so these bytes can never belong to a record.
        if (m_state == state_t::complete || m_state == state_t::failed)
            malformed("bytes after the last record");
        const std::size_t take = std::min(bytes, m_wanted - m_buffer.size());
        m_buffer.insert(m_buffer.end(), data, data + take);
        data += take;
        bytes -= take;
    }
}

void stream_reader::step()
{
    switch (m_state) {
    case state_t::header: {
        std::uint32_t version = 0;
        std::memcpy(&version, m_buffer.data() + 4, 4);
        if (std::memcmp(m_buffer.data(), stream_magic, 4) != 0 || version != stream_version)
            malformed("not an importer stream of this version");
        next(state_t::record_head, 5);
        return;
    }
    case state_t::record_head: {
        std::uint32_t length = 0;
        // Byte 0 is the tag and bytes 1 to 4 are the length; the range test works because the tags
        // run from 1 to 9 with no gaps, and the length is bounded at 1 GiB before anything is
        // reserved.
        std::memcpy(&length, m_buffer.data() + 1, 4);
        m_tag = m_buffer[0];
        if (m_tag < std::uint8_t(record_tag::progress) || m_tag > std::uint8_t(record_tag::end))
            malformed("unknown record " + std::to_string(m_tag));
        if (length > max_record_bytes)
            malformed("record longer than allowed");
        next(state_t::payload, length);
        return;
    }
    case state_t::payload:
        // Ordinary records leave m_state as payload; end and error move it to complete or failed,
        // after which no further part is wanted.
        parse_record();
        if (m_state == state_t::payload)
            next(state_t::record_head, 5);
        else
            next(m_state, std::size_t(-1)); // nothing more may come
        return;
    // complete and failed never reach this point, because their m_wanted cannot be reached.
    default:
        return;
    }
}

void stream_reader::next(state_t state, std::size_t wanted)
{
    m_state = state;
    m_wanted = wanted;
    m_buffer.clear();
    // The buffer is dropped only when it grew past 1 MiB, so small records keep reusing their
    // allocation.
    if (m_buffer.capacity() > (1u << 20))
        m_buffer = {}; // a large record's buffer is not kept for the small ones after it
    if (wanted != std::size_t(-1))
        m_buffer.reserve(std::min<std::size_t>(wanted, 1 << 20));
}

void stream_reader::parse_record()
{
    cursor_t c(m_buffer.data(), m_buffer.size());
    switch (record_tag(m_tag)) {
    case record_tag::progress: {
        const float f = c.f32();
        if (!(f >= 0.f && f <= 1.f))
            malformed("progress outside [0, 1]");
        // A lower fraction than one seen before is accepted but ignored, so progress() never goes
        // back.
        m_progress = std::max(m_progress, f);
        break;
    }
    case record_tag::error:
        m_error = c.text(max_message_bytes);
        m_state = state_t::failed;
        break;
    case record_tag::texture:
        add(m_model.textures, read_texture(c), "textures");
        break;
    case record_tag::material:
        add(m_model.materials, read_material(c), "materials");
        break;
    case record_tag::mesh:
        add(m_model.meshes, read_mesh(c), "meshes");
        break;
    case record_tag::camera:
        add(m_model.cameras, read_camera(c), "cameras");
        break;
    case record_tag::light:
        add(m_model.lights, read_light(c), "lights");
        break;
    case record_tag::node:
        // The node's index is the count so far, which read_node needs to check its parent.
        add(m_model.nodes, read_node(c, m_model.nodes.size()), "nodes");
        break;
    case record_tag::end:
        finish();
        break;
    }
    // Runs for every tag, end and error included, so each payload must be consumed exactly.
    c.done();
}

// The checks that need the whole model: a root node, and mesh references in range.
void stream_reader::finish()
{
    if (m_model.nodes.empty())
        malformed("no node tree");
    // The reader does not fix the order of meshes and nodes, so mesh references can only be
    // checked here.
    for (const auto& n : m_model.nodes)
        for (auto mesh : n.meshes)
            if (mesh >= m_model.meshes.size())
                malformed("node names a mesh that is not there");
    m_state = state_t::complete;
}

model_t decode_stream(const std::uint8_t* data, std::size_t bytes)
{
    stream_reader reader;
    reader.feed(data, bytes);
    // The error record is tested first: a failed stream is never complete, so otherwise it would
    // be reported as cut short.
    if (reader.error())
        throw std::runtime_error(*reader.error());
    if (!reader.complete())
        throw stream_error("malformed importer stream: it ends before the model does");
    return reader.take_model();
}

} // namespace model_io
