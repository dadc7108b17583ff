/*
 * Builds the variable-length parts of the byte format on top of the templated put: sizes become
 * checked 32-bit fields, strings a size and then raw bytes, and put_any picks an encoding by type
 * code. Built-in and registered write functions call back into put_any and put_map, so m_depth
 * counts how deeply put_any calls are nested and caps that depth. put_map writes a count and then
 * each key and value, adding the key to any error raised while writing that value.
 */
#include "plexo/value_writer.h"

#include "plexo/builtin_values.h"
#include "plexo/limits.h"
#include "plexo/value_type.h"

#include <boost/core/demangle.hpp>

#include <stdexcept>

namespace plexo {

void value_writer_t::put_size(std::size_t n)
{
    // The check comes before the narrowing cast, so an oversized length throws instead of wrapping
    // to a smaller number that a reader would accept.
    if (n > detail::max_size_field)
        throw std::runtime_error("cannot write a length or count of " + std::to_string(n) +
                                 ": the limit is 2^32 - 1");
    put(static_cast<std::uint32_t>(n));
}

void value_writer_t::put_string(std::string_view text)
{
    put_size(text.size());
    put_bytes(text.data(), text.size());
}

void value_writer_t::put_bytes(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void value_writer_t::put_any(const boost::any& value)
{
    if (m_depth >= detail::max_value_depth)
        throw std::runtime_error("cannot write values nested more than " +
                                 std::to_string(detail::max_value_depth) + " levels deep");
    // The guard undoes the increment on every exit, including when a nested write throws, so a
    // writer that is used again after a failed put_any starts from its earlier depth.
    struct depth_guard {
        int& d;
        explicit depth_guard(int& depth) : d(++depth) {}
        ~depth_guard() { --d; }
    } guard(m_depth);

    if (value.empty()) {
        put(detail::empty_code);
        return;
    }
    if (const auto* b = detail::find_builtin(value.type())) {
        put(b->code);
        b->write(*this, value);
        return;
    }
    if (const auto t = detail::find_value_type(value.type())) {
        // Registered types carry their data length, so that the reader can hold their
        // reader to exactly the bytes that were written.
        put(detail::extension_code);
        put_string(t->tag);
        // The length's final value is unknown until the registered write has run, so four zero
        // bytes are reserved and patched afterwards. For example, a 12-byte payload turns the
        // placeholder 00 00 00 00 into 0C 00 00 00. The offset is kept instead of an iterator
        // because m_bytes may reallocate during t->write.
        const std::size_t length_at = m_bytes.size();
        put(std::uint32_t(0));
        const std::size_t start = m_bytes.size();
        t->write(*this, value);
        const std::size_t length = m_bytes.size() - start;
        if (length > detail::max_size_field)
            throw std::runtime_error("value of type \"" + t->tag + "\" is larger than 4 GiB");
        // A scratch writer gives the same little-endian form as put, so exactly four bytes are
        // copied over the placeholder.
        value_writer_t le;
        le.put(static_cast<std::uint32_t>(length));
        std::copy(le.m_bytes.begin(), le.m_bytes.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(length_at));
        return;
    }
    throw std::runtime_error("cannot write a value of type " + boost::core::demangle(value.type().name()) +
                             ": the type is not registered with plexo::register_value_type");
}

void value_writer_t::put_map(const any_map& map)
{
    put_size(map.size());
    for (const auto& [key, value] : map) {
        put_string(key.string());
        try {
            put_any(value);
        } catch (const std::runtime_error& e) {
            // Only std::runtime_error is caught. When a value's write reaches put_map again, each
            // level appends its own key, so the message names the innermost key first.
            throw std::runtime_error(std::string(e.what()) + " (at key \"" + key.string() + "\")");
        }
    }
}

} // namespace plexo
