#pragma once

#include "plexo/any_map.h"
#include "plexo/export.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

namespace plexo {

// Decodes what value_writer_t encodes, from bytes already in memory. Every length and
// count is checked against the bytes that remain before anything is allocated, so a
// damaged or hostile record fails with std::runtime_error instead of allocating or
// reading out of bounds.
class PLEXO_API value_reader_t {
public:
    // `depth` is the nesting level of the values read here (0 for a whole map).
    explicit value_reader_t(std::span<const std::uint8_t> bytes, int depth = 0) noexcept
        : m_bytes(bytes), m_depth(depth)
    {
    }

    template <class T>
        requires(std::is_arithmetic_v<T> && sizeof(T) <= 8)
    T get()
    {
        if constexpr (std::is_same_v<T, bool>) {
            return get_bool();
        } else {
            using bits_t = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                           std::conditional_t<sizeof(T) == 2, std::uint16_t,
                           std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
            const auto le = get_span(sizeof(T));
            bits_t bits = 0;
            for (std::size_t i = sizeof(T); i-- > 0;)
                bits = static_cast<bits_t>((bits << 8) | le[i]);
            return std::bit_cast<T>(bits);
        }
    }

    bool get_bool(); // one byte, 0 or 1
    std::size_t get_size();
    // An element count, refused when that many elements of at least `min_element_bytes`
    // each cannot fit in what remains.
    std::size_t get_count(std::size_t min_element_bytes);
    std::string get_string();
    // The next `size` bytes, refused when fewer remain.
    std::span<const std::uint8_t> get_span(std::size_t size);
    boost::any get_any();
    any_map get_map();

    std::size_t remaining() const noexcept { return m_bytes.size() - m_pos; }
    int depth() const noexcept { return m_depth; }

    // Throws the std::runtime_error of a damaged record.
    [[noreturn]] static void fail(const std::string& what);

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    int m_depth;
};

} // namespace plexo
