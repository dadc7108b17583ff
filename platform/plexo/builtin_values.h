#pragma once

// The value types that the framework writes, reads and orders itself. Internal to the
// framework library.

#include <boost/any.hpp>

#include <cstdint>
#include <typeindex>
#include <typeinfo>

namespace plexo {
class value_writer_t;
class value_reader_t;
} // namespace plexo

namespace plexo::detail {

// Type codes in the byte format; they also rank values of different types in
// any_compare. Codes are never reused: a new type takes a new code.
constexpr std::uint8_t empty_code = 0;
constexpr std::uint8_t extension_code = 0xFF; // a registered type: tag, length, data

struct builtin_value_t {
    std::uint8_t code;
    const std::type_info* type;
    void (*write)(value_writer_t&, const boost::any&);
    boost::any (*read)(value_reader_t&);
    bool (*less)(const boost::any&, const boost::any&);
};

const builtin_value_t* find_builtin(std::type_index type) noexcept;
const builtin_value_t* find_builtin(std::uint8_t code) noexcept;

} // namespace plexo::detail
