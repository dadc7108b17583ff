#pragma once

// Helpers of the property-value archive tests: archives in memory, and the equality of
// property values at any depth.

#include "values/property_value_archive.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace values_test {

using bytes_t = std::string;

// The property values written one after the other into an archive without Boost's header.
inline bytes_t save_values(std::initializer_list<boost::any> values, unsigned flags = boost::archive::no_header)
{
    std::ostringstream out;
    {
        boost::archive::binary_oarchive archive(out, flags);
        for (const boost::any& v : values)
            archive << v;
    }
    return out.str();
}

inline bytes_t save_value(const boost::any& value) { return save_values({value}); }

// Reads `count` property values from the archive.
inline std::vector<boost::any> load_values(const bytes_t& bytes, std::size_t count,
                                           unsigned flags = boost::archive::no_header)
{
    std::istringstream in(bytes);
    boost::archive::binary_iarchive archive(in, flags);
    std::vector<boost::any> values(count);
    for (boost::any& v : values)
        archive >> v;
    return values;
}

inline boost::any load_value(const bytes_t& bytes) { return load_values(bytes, 1).front(); }

// Builds archive bytes by hand, little-endian, for layouts the program does not write.
struct byte_writer {
    bytes_t bytes;
    template <typename T>
    byte_writer& put(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.append(raw, sizeof(T));
        return *this;
    }
    byte_writer& text(const std::string& s)
    {
        put<std::uint64_t>(s.size());
        bytes += s;
        return *this;
    }
    byte_writer& raw(const bytes_t& b)
    {
        bytes += b;
        return *this;
    }
    // The class information Boost writes before the first object of a class.
    byte_writer& preamble(std::int8_t tracking, std::uint32_t version)
    {
        return put(tracking).put(version);
    }
};

// The archive bytes after the first property value's type name.
inline bytes_t bytes_after_name(const bytes_t& archive, const std::string& name)
{
    // any's class preamble (5 bytes), the name's 8-byte length, the name.
    return archive.substr(5 + 8 + name.size());
}

inline std::string hex(const bytes_t& b)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : b) {
        const auto u = static_cast<unsigned char>(c);
        if (!out.empty())
            out += ' ';
        out += digits[u >> 4];
        out += digits[u & 15];
    }
    return out;
}

bool any_equal(const boost::any& a, const boost::any& b);

// The value types that hold further property values, compared by any_equal at every depth.
template <typename T>
constexpr bool holds_anys =
    std::is_same_v<T, qv::parameter_map_t> || std::is_same_v<T, qv::value_type::parameter_map_vector> ||
    std::is_same_v<T, qv::value_type::any_vector> || std::is_same_v<T, qv::value_type::string_any_pair_vector>;

inline bool map_equal(const qv::parameter_map_t& a, const qv::parameter_map_t& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !any_equal(i->second, j->second))
            return false;
    return true;
}

template <typename Container, typename Equal>
bool all_equal(const Container& a, const Container& b, Equal equal)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!equal(a[i], b[i]))
            return false;
    return true;
}

// Equal types and equal values; values holding further property values compare those too.
inline bool any_equal(const boost::any& a, const boost::any& b)
{
    namespace vt = qv::value_type;
    if (a.type() != b.type())
        return false;
    if (a.empty())
        return true;
    if (auto* m = boost::any_cast<qv::parameter_map_t>(&a))
        return map_equal(*m, boost::any_cast<const qv::parameter_map_t&>(b));
    if (auto* v = boost::any_cast<vt::parameter_map_vector>(&a))
        return all_equal(*v, boost::any_cast<const vt::parameter_map_vector&>(b), map_equal);
    if (auto* v = boost::any_cast<vt::any_vector>(&a))
        return all_equal(*v, boost::any_cast<const vt::any_vector&>(b), any_equal);
    if (auto* v = boost::any_cast<vt::string_any_pair_vector>(&a))
        return all_equal(*v, boost::any_cast<const vt::string_any_pair_vector&>(b),
                         [](const auto& p, const auto& q) { return p.first == q.first && any_equal(p.second, q.second); });
#define QV_TEST_COMPARE(name, ...)                                                                   \
    if constexpr (!holds_anys<__VA_ARGS__>)                                                          \
        if (auto* v = boost::any_cast<__VA_ARGS__>(&a))                                              \
            return *v == boost::any_cast<const __VA_ARGS__&>(b);
    QV_REGISTERED_VALUE_TYPES(QV_TEST_COMPARE)
#undef QV_TEST_COMPARE
    return false;
}

} // namespace values_test
