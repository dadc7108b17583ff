#pragma once

// The byte stream from the importer program to the program. A header ("LXIM" and a 32-bit
// version), then records: a one-byte tag, a 32-bit payload length and the payload. Numbers
// are little-endian; strings and arrays carry their count first. Every count is checked
// against the bytes the record still holds before anything is allocated, so a damaged or
// hostile stream costs no more memory than its own length.

#include <cstddef>
#include <cstdint>

namespace model_io {

inline constexpr char stream_magic[4] = {'L', 'X', 'I', 'M'};
inline constexpr std::uint32_t stream_version = 1;

enum class record_tag : std::uint8_t {
    progress = 1, // float fraction of the reading, in [0, 1]
    error = 2,    // string: why the file could not be read
    texture = 3,
    material = 4,
    mesh = 5,
    camera = 6,
    light = 7,
    node = 8,
    end = 9, // the model is complete
};

// Bounds every reader applies, whatever the stream says.
inline constexpr std::size_t max_record_bytes = std::size_t(1) << 30;
inline constexpr std::size_t max_string_bytes = std::size_t(1) << 16;
inline constexpr std::size_t max_message_bytes = std::size_t(1) << 20;
inline constexpr std::size_t max_attribute_sets = 8;
inline constexpr std::size_t max_items = std::size_t(1) << 24; // of each kind
inline constexpr std::uint32_t max_texture_side = 65500;

} // namespace model_io
