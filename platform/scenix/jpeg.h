#pragma once

// JPEG blocks embedded in parameter maps (asset images, thumbnails). Errors of the codec
// become std::runtime_error ("JPEG: " and the codec's text); corrupt or truncated data
// is an error, never a partial image.

#include "scenix/export.h"
#include "scenix/values.h"
#include "scenix/vec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scenix {

struct jpeg_image_t {
    math::vec2i size; // width, height
    int channels = 0; // 1 (gray) or 3 (RGB)
    std::vector<std::uint8_t> pixels; // 8-bit, channels interleaved, rows from the top, no padding
};

// Largest side and largest decoded image accepted.
inline constexpr int jpeg_max_side = 65500;
inline constexpr std::size_t jpeg_max_bytes = std::size_t(1) << 28;

// Pixels as jpeg_image_t lays them out; `quality` 1..100.
SCENIX_API blob_t jpeg_compress(const math::vec2i& size, int channels, const std::uint8_t* pixels, int quality = 90);
SCENIX_API jpeg_image_t jpeg_decompress(const std::uint8_t* data, std::size_t bytes);
SCENIX_API jpeg_image_t jpeg_decompress(const blob_t& data);

} // namespace scenix
