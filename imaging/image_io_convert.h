#pragma once

// The pixel conversions the image writers apply, one row at a time from a view of any of
// the 13 layouts.
//
// To 8 bits: 8-bit channels are copied, 16-bit ones become (v + 128) / 257, half and float
// ones v * 255 + 0.5 truncated and saturated to 0..255 (NaN gives 0); rgbe8 colours are
// decoded and limited to 1 first. Gray fills all colour channels; alpha is dropped where the
// target has none and is 255 where the source has none.
//
// To rgbe8: rgbe8 bytes are copied; every other layout goes through rgb32f (the library's
// conversion) and the shared-exponent encoding; alpha is ignored.

#include "imaging/image_io_view.h"

#include <cstddef>
#include <cstdint>

namespace gilext {

// Writes width x `channels` bytes (channels 1, 3 or 4) for row y of `view`. A 1-channel
// target takes gray sources only (the writers choose by channel count).
void convert_row_to_8bit(const raw_view_t& view, std::ptrdiff_t y, int channels, std::uint8_t* out);

// Writes width x 4 bytes R, G, B, E for row y of `view`.
void convert_row_to_rgbe8(const raw_view_t& view, std::ptrdiff_t y, std::uint8_t* out);

// The channel count of an alternative: 1 for the gray ones, 3 for rgb, 4 for rgba and rgbe8.
int channel_count(int index);

} // namespace gilext
