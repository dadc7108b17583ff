#pragma once

#include "plexo/any_map.h"
#include "plexo/export.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plexo {

// Encodes property values into the framework's byte format: every number little-endian
// in its own width, lengths and counts as 32-bit unsigned, a value as its type code
// followed by its data. Value types registered from outside (register_value_type) write
// their data through the same operations.
class PLEXO_API value_writer_t {
public:
    value_writer_t() = default;

    // A number in its own width; bool as one byte 0 or 1.
    template <class T>
        requires(std::is_arithmetic_v<T> && sizeof(T) <= 8)
    void put(T value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            put_byte(value ? 1 : 0);
        } else {
            using bits_t = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                           std::conditional_t<sizeof(T) == 2, std::uint16_t,
                           std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
            auto bits = std::bit_cast<bits_t>(value);
            std::uint8_t le[sizeof(T)];
            for (std::size_t i = 0; i < sizeof(T); ++i, bits = static_cast<bits_t>(bits >> 8))
                le[i] = static_cast<std::uint8_t>(bits & 0xFF);
            put_bytes(le, sizeof(T));
        }
    }

    // A length or element count; throws std::runtime_error above 2^32 - 1.
    void put_size(std::size_t n);
    void put_string(std::string_view text);     // length, then the bytes
    void put_bytes(const void* data, std::size_t size); // raw, no length
    void put_any(const boost::any& value);      // a nested value with its type code
    void put_map(const any_map& map);           // count, then key and value of each entry

    const std::vector<std::uint8_t>& bytes() const noexcept { return m_bytes; }
    std::vector<std::uint8_t> take() noexcept { return std::move(m_bytes); }

private:
    void put_byte(std::uint8_t b) { m_bytes.push_back(b); }

    std::vector<std::uint8_t> m_bytes;
    int m_depth = 0; // nested put_any calls now running
};

} // namespace plexo
