/*
 * Decodes the byte format field by field. A value is a type code followed either by a built-in
 * payload or, for extension_code, by a tag, a 32-bit length and a record that the registered
 * type's reader decodes from its own bounded reader. Every read goes through get_span, which
 * throws before the position can pass the end. get_any counts nesting in m_depth, which nested
 * records inherit.
 */
#include "plexo/value_reader.h"

#include "plexo/builtin_values.h"
#include "plexo/limits.h"
#include "plexo/value_type.h"

#include <stdexcept>

namespace plexo {

void value_reader_t::fail(const std::string& what)
{
    throw std::runtime_error("invalid any_map data: " + what);
}

bool value_reader_t::get_bool()
{
    const auto b = get_span(1)[0];
    if (b > 1)
        fail("a bool holds " + std::to_string(b));
    return b == 1;
}

std::size_t value_reader_t::get_size() { return get<std::uint32_t>(); }

std::size_t value_reader_t::get_count(std::size_t min_element_bytes)
{
    const std::size_t n = get_size();
    // Dividing instead of multiplying avoids overflow: with 10 bytes left and 5-byte elements, a
    // count of 3 fails because 3 > 10 / 5 = 2.
    if (min_element_bytes != 0 && n > remaining() / min_element_bytes)
        fail("a count of " + std::to_string(n) + " exceeds the " + std::to_string(remaining()) +
             " bytes that remain");
    return n;
}

std::string value_reader_t::get_string()
{
    const auto bytes = get_span(get_size());
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::span<const std::uint8_t> value_reader_t::get_span(std::size_t size)
{
    if (size > remaining())
        fail("needs " + std::to_string(size) + " bytes where " + std::to_string(remaining()) + " remain");
    const auto s = m_bytes.subspan(m_pos, size);
    m_pos += size;
    return s;
}

boost::any value_reader_t::get_any()
{
    // The guard raises the depth for this value and lowers it again on every exit, throws
    // included.
    if (m_depth >= detail::max_value_depth)
        fail("values nested more than " + std::to_string(detail::max_value_depth) + " levels deep");
    struct depth_guard {
        int& d;
        explicit depth_guard(int& depth) : d(++depth) {}
        ~depth_guard() { --d; }
    } guard(m_depth);

    const std::uint8_t code = get<std::uint8_t>();
    if (code == detail::empty_code)
        return {};
    if (const auto* b = detail::find_builtin(code))
        return b->read(*this);
    if (code != detail::extension_code)
        fail("unknown type code " + std::to_string(code));

    const std::string tag = get_string();
    const auto t = detail::find_value_type(tag);
    if (!t)
        fail("value type \"" + tag + "\" is not registered");
    const std::size_t length = get_size();
    // The sub-reader sees only the record's bytes and starts at this reader's raised depth, so
    // maps inside an extension value still count toward max_value_depth.
    value_reader_t record(get_span(length), m_depth);
    boost::any value = t->read(record);
    if (record.remaining() != 0)
        fail("value of type \"" + tag + "\" leaves " + std::to_string(record.remaining()) + " bytes unread");
    // The value must have exactly the type registered for its tag, whatever the registered reader
    // returned.
    if (value.type() != t->type)
        fail("the reader of type \"" + tag + "\" returned another type");
    return value;
}

any_map value_reader_t::get_map()
{
    // Each entry has at least a key length and a type code.
    const std::size_t n = get_count(5);
    any_map map;
    for (std::size_t i = 0; i < n; ++i) {
        ustring key(get_string());
        // Keys are written in map order; anything else is damage (and would lose entries).
        if (!map.empty() && !(std::prev(map.end())->first < key))
            fail("key \"" + key.string() + "\" is out of order or repeated");
        boost::any value = get_any();
        // Keys arrive in ascending order, so the end hint makes each insertion constant time.
        map.emplace_hint(map.end(), std::move(key), std::move(value));
    }
    return map;
}

} // namespace plexo
