/*
 * Describes, for each of the framework's built-in value types, how it is written to a
 * value_writer_t, read back from a value_reader_t and ordered. The codec templates supply these
 * three operations per type. entry turns each codec into a builtin_value_t of type-erased
 * functions over boost::any, and the builtins table fixes each type's one-byte code. The two
 * find_builtin overloads look entries up by runtime type or by code, as any_compare does by type.
 */
#include "plexo/builtin_values.h"

#include "plexo/any_compare.h"
#include "plexo/guid.h"
#include "plexo/value_reader.h"
#include "plexo/value_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace plexo::detail {
namespace {

// How one type is written, read and ordered.
template <class T>
struct codec;

template <class T>
    requires std::is_arithmetic_v<T>
struct codec<T> {
    static void write(value_writer_t& w, const T& v) { w.put(v); }
    static T read(value_reader_t& r) { return r.get<T>(); }
    // NaN orders after every number and all NaNs are equivalent: a strict weak order,
    // which plain < on floating-point values is not.
    static bool less(const T& a, const T& b)
    {
        // Only floating types take this branch; for the other types it is discarded at compile
        // time. NaN < 1.0 gives false and 1.0 < NaN gives true, and two NaNs give false both ways,
        // so all NaNs form one class after every number.
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(a))
                return false;
            if (std::isnan(b))
                return true;
        }
        return a < b;
    }
    // The fewest stream bytes one element is counted as. Vector reads pass it to get_count so that
    // a claimed count can be weighed against the bytes left. bool counts as one byte whatever
    // sizeof(bool) is.
    static constexpr std::size_t min_bytes = std::is_same_v<T, bool> ? 1 : sizeof(T);
};

template <>
struct codec<std::string> {
    static void write(value_writer_t& w, const std::string& v) { w.put_string(v); }
    static std::string read(value_reader_t& r) { return r.get_string(); }
    static bool less(const std::string& a, const std::string& b) { return a < b; }
    static constexpr std::size_t min_bytes = 4;
};

template <>
struct codec<ustring> {
    static void write(value_writer_t& w, const ustring& v) { w.put_string(v.string()); }
    static ustring read(value_reader_t& r) { return ustring(r.get_string()); }
    static bool less(const ustring& a, const ustring& b) { return a < b; }
    static constexpr std::size_t min_bytes = 4;
};

template <>
struct codec<guid_t> {
    static void write(value_writer_t& w, const guid_t& v) { w.put_bytes(v.bytes.data(), v.bytes.size()); }
    static guid_t read(value_reader_t& r)
    {
        guid_t g;
        // A guid is written as its raw 16 bytes with nothing before them, so it is read back as a
        // span of exactly that size.
        const auto b = r.get_span(g.bytes.size());
        std::copy(b.begin(), b.end(), g.bytes.begin());
        return g;
    }
    static bool less(const guid_t& a, const guid_t& b) { return a < b; }
    static constexpr std::size_t min_bytes = 16;
};

template <>
struct codec<any_map> {
    static void write(value_writer_t& w, const any_map& v) { w.put_map(v); }
    static any_map read(value_reader_t& r) { return r.get_map(); }
    static bool less(const any_map& a, const any_map& b) { return any_map_less(a, b); }
    static constexpr std::size_t min_bytes = 4;
};

template <>
struct codec<boost::any> {
    static void write(value_writer_t& w, const boost::any& v) { w.put_any(v); }
    static boost::any read(value_reader_t& r) { return r.get_any(); }
    static bool less(const boost::any& a, const boost::any& b) { return any_compare(a, b); }
    static constexpr std::size_t min_bytes = 1;
};

// Numbers of one byte, or of any width on a little-endian machine, are stored in
// memory exactly as in the stream: whole vectors move as one block.
template <class T>
constexpr bool block_copy =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
    (sizeof(T) == 1 || std::endian::native == std::endian::little);

template <class T>
struct codec<std::vector<T>> {
    static void write(value_writer_t& w, const std::vector<T>& v)
    {
        w.put_size(v.size());
        if constexpr (block_copy<T>) {
            // One block write of size times sizeof(T) bytes after the count: three 8-byte doubles
            // move as 24 bytes.
            w.put_bytes(v.data(), v.size() * sizeof(T));
        } else {
            // bool and non-number elements go one at a time; std::vector<bool> has no contiguous
            // array to copy from.
            for (const auto& e : v)
                codec<T>::write(w, e);
        }
    }
    static std::vector<T> read(value_reader_t& r)
    {
        // The per-element minimum lets the claimed count be checked against the remaining data
        // before reserve or resize allocates for it.
        const std::size_t n = r.get_count(codec<T>::min_bytes);
        std::vector<T> v;
        if constexpr (block_copy<T>) {
            // The span is taken before the resize, so the whole block is in hand before memory is
            // allocated for it.
            const auto bytes = r.get_span(n * sizeof(T));
            v.resize(n);
            // An empty vector's data() may be null, and memcpy needs valid pointers even for zero
            // bytes, so the copy is skipped.
            if (n)
                std::memcpy(v.data(), bytes.data(), bytes.size());
        } else {
            v.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                v.push_back(codec<T>::read(r));
        }
        return v;
    }
    static bool less(const std::vector<T>& a, const std::vector<T>& b)
    {
        // Elements use their codec's order, so vectors of doubles keep the NaN rule: {1.0, 2.0}
        // orders before {1.0, NaN}.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](const T& x, const T& y) { return codec<T>::less(x, y); });
    }
    static constexpr std::size_t min_bytes = 4;
};

template <class T>
constexpr builtin_value_t entry(std::uint8_t code)
{
    // The lambdas capture nothing and cast each any to T. Callers must pick the entry by the
    // value's type first, because a mismatched any makes boost::any_cast throw bad_any_cast.
    return {
        code,
        &typeid(T),
        [](value_writer_t& w, const boost::any& v) { codec<T>::write(w, boost::any_cast<const T&>(v)); },
        [](value_reader_t& r) { return boost::any(codec<T>::read(r)); },
        [](const boost::any& a, const boost::any& b) {
            return codec<T>::less(boost::any_cast<const T&>(a), boost::any_cast<const T&>(b));
        },
    };
}

// Position + 1 is the type's code; append new types at the end.
constexpr std::array builtins{
    entry<bool>(1),
    entry<signed char>(2),
    entry<unsigned char>(3),
    entry<short>(4),
    entry<unsigned short>(5),
    entry<int>(6),
    entry<unsigned int>(7),
    entry<long>(8),
    entry<unsigned long>(9),
    entry<long long>(10),
    entry<unsigned long long>(11),
    entry<float>(12),
    entry<double>(13),
    entry<std::string>(14),
    entry<ustring>(15),
    entry<guid_t>(16),
    entry<any_map>(17),
    entry<std::vector<bool>>(18),
    entry<std::vector<signed char>>(19),
    entry<std::vector<unsigned char>>(20),
    entry<std::vector<short>>(21),
    entry<std::vector<unsigned short>>(22),
    entry<std::vector<int>>(23),
    entry<std::vector<unsigned int>>(24),
    entry<std::vector<long>>(25),
    entry<std::vector<unsigned long>>(26),
    entry<std::vector<long long>>(27),
    entry<std::vector<unsigned long long>>(28),
    entry<std::vector<float>>(29),
    entry<std::vector<double>>(30),
    entry<std::vector<std::string>>(31),
    entry<std::vector<ustring>>(32),
    entry<std::vector<any_map>>(33),
    entry<std::vector<boost::any>>(34),
};

// Checked at compile time. Each code must equal its position + 1, which find_builtin(code) relies
// on, and the table must stay below extension_code so that built-in codes never reach it.
constexpr bool codes_follow_positions()
{
    for (std::size_t i = 0; i < builtins.size(); ++i)
        if (builtins[i].code != i + 1)
            return false;
    return builtins.size() < extension_code;
}
static_assert(codes_follow_positions());

} // namespace

const builtin_value_t* find_builtin(std::type_index type) noexcept
{
    // Built once, on the first call; C++ runs a function-local static's initializer only once,
    // even under concurrent calls. The stored pointers refer into the constexpr table, which lasts
    // for the whole program.
    static const auto by_type = [] {
        std::unordered_map<std::type_index, const builtin_value_t*> m;
        for (const auto& b : builtins)
            m.emplace(*b.type, &b);
        return m;
    }();
    const auto it = by_type.find(type);
    return it == by_type.end() ? nullptr : it->second;
}

const builtin_value_t* find_builtin(std::uint8_t code) noexcept
{
    // Code 0 and codes past the table give null; code 13 gives builtins[12], the double entry.
    if (code == 0 || code > builtins.size())
        return nullptr;
    return &builtins[code - 1];
}

} // namespace plexo::detail
