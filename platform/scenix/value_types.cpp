// Our value types in the component framework's value registry, so property maps holding
// them can be written, read back and ordered (parameter maps key render caches). The
// tags name the types in project and material files: they never change.

#include "scenix/keyframes.h"
#include "scenix/values.h"

#include "plexo/value_reader.h"
#include "plexo/value_type.h"
#include "plexo/value_writer.h"

#include <algorithm>

namespace scenix {

namespace detail {
// Declared here so the registration table below can list these types alongside the ones built in
// this unit.
plexo::value_type_t anim_channel_value_type(); // anim_channel.cpp
plexo::value_type_t graph_value_type(); // graph_value.cpp
}

namespace {

// Writes only the N meaningful components in index order, so the unused fourth lane of a
// three-component float vector never reaches the stream.
template <class T, int N>
void put(plexo::value_writer_t& w, const math::vec<T, N>& v)
{
    for (int i = 0; i < N; ++i)
        w.put(v[i]);
}

// Reads components in the same order put writes them; the two must stay in step or every stored
// vector is read back shuffled.
template <class T, int N>
void get(plexo::value_reader_t& r, math::vec<T, N>& v)
{
    for (int i = 0; i < N; ++i)
        v[i] = r.get<T>();
}

// A matrix is written as its columns in m.c order, each column as a vector; the matching get reads
// them back in the same order.
void put(plexo::value_writer_t& w, const matrix_t& m)
{
    for (const auto& c : m.c)
        put(w, c);
}

void get(plexo::value_reader_t& r, matrix_t& m)
{
    for (auto& c : m.c)
        get(r, c);
}

// These float overloads let keys_type<float> use the same put/get calls as the vector and matrix
// types.
void put(plexo::value_writer_t& w, float f) { w.put(f); }
void get(plexo::value_reader_t& r, float& f) { f = r.get<float>(); }

// Builds a value type from a tag plus a writer and a reader lambda; the reader default-constructs
// a T and lets the matching get overload fill it.
template <class T>
plexo::value_type_t plain_type(const char* tag)
{
    return plexo::make_value_type<T>(
        tag, [](plexo::value_writer_t& w, const T& v) { put(w, v); },
        [](plexo::value_reader_t& r) {
            T v;
            get(r, v);
            return v;
        });
}

// Keyframes are stored as a key count followed by (time, value) pairs; unlike plain_type, this
// also passes an ordering for the keyframe type.
template <class T>
plexo::value_type_t keys_type(const char* tag)
{
    return plexo::make_value_type<keyframes_t<T>>(
        tag,
        [](plexo::value_writer_t& w, const keyframes_t<T>& k) {
            w.put_size(k.keys.size());
            for (const auto& [time, value] : k.keys) {
                w.put(time);
                put(w, value);
            }
        },
        [](plexo::value_reader_t& r) {
            keyframes_t<T> k;
            // The argument is two floats' worth of bytes, the size of one key of keys_type<float>
            // (a time and a float value), the smallest key any registered type writes.
            k.keys.resize(r.get_count(sizeof(float) + sizeof(float)));
            for (auto& [time, value] : k.keys) {
                time = r.get<float>();
                get(r, value);
            }
            // Ties pass because the comparison is strict: times 0, 1, 1, 2 are accepted, while 0,
            // 2, 1 fails the read.
            if (!std::is_sorted(k.keys.begin(), k.keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
                plexo::value_reader_t::fail("keyframes out of time order");
            return k;
        },
        [](const keyframes_t<T>& a, const keyframes_t<T>& b) { return a.keys < b.keys; });
}

// A blob is written as its byte count followed by the raw bytes; the reader takes a count of
// one-byte elements and copies that span into a new 64-byte-aligned blob.
plexo::value_type_t blob_type()
{
    return plexo::make_value_type<blob_t>(
        "scenix.blob",
        [](plexo::value_writer_t& w, const blob_t& b) {
            w.put_size(b.size());
            w.put_bytes(b.data(), b.size());
        },
        [](plexo::value_reader_t& r) {
            const auto bytes = r.get_span(r.get_count(1));
            return blob_t(bytes.begin(), bytes.end());
        });
}

// A namespace-scope const array, so each registration object is built once during this unit's
// static initialisation.
const plexo::value_type_registration_t registrations[] = {
    plexo::value_type_registration_t(plain_type<math::vec2i>("scenix.vec2i")),
    plexo::value_type_registration_t(plain_type<math::vec2f>("scenix.vec2f")),
    plexo::value_type_registration_t(plain_type<math::vec3f>("scenix.vec3f")),
    plexo::value_type_registration_t(plain_type<math::vec4f>("scenix.vec4f")),
    plexo::value_type_registration_t(plain_type<math::vec2d>("scenix.vec2d")),
    plexo::value_type_registration_t(plain_type<math::vec3d>("scenix.vec3d")),
    plexo::value_type_registration_t(plain_type<math::vec4d>("scenix.vec4d")),
    plexo::value_type_registration_t(plain_type<matrix_t>("scenix.matrix")),
    plexo::value_type_registration_t(keys_type<float>("scenix.keys.float")),
    plexo::value_type_registration_t(keys_type<math::vec2f>("scenix.keys.vec2f")),
    plexo::value_type_registration_t(keys_type<math::vec3f>("scenix.keys.vec3f")),
    plexo::value_type_registration_t(keys_type<matrix_t>("scenix.keys.matrix")),
    plexo::value_type_registration_t(blob_type()),
    plexo::value_type_registration_t(detail::anim_channel_value_type()),
    plexo::value_type_registration_t(detail::graph_value_type()),
};

} // namespace

} // namespace scenix
