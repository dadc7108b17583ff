#pragma once

// How the editor turns linear colours into pixels and texts, and reads them back from
// text. Pixels are gamma-2.2 encoded; texts (channel fields, the hexadecimal field) show
// the linear values.

#include "app/core/edit/hsv.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

using rgb_bytes = std::array<std::uint8_t, 3>;

// trunc(255 × c^(1/2.2)). Channels from stored documents may lie outside [0, 1] or be
// NaN: they are clamped first (NaN counts as 0), so 1.5 shows as 255, not as the wrapped
// low eight bits of a larger number.
std::uint8_t encode_channel(double c);
rgb_bytes encode_colour(const colour3& c);

// The grey of a label drawn on a swatch of these bytes: (⌊mean⌋ + 128) mod 255, light on
// dark swatches and dark on light ones.
std::uint8_t label_grey(const rgb_bytes& swatch);

// The grey of the marker ring in the value square: the low eight bits of
// trunc((v + 0.5) × 255); light for values below one half, dark above.
std::uint8_t marker_grey(double v);

// floor(x), plus one when the fraction is at least one half.
int round_half_up(double x);

// The saturation/value square for a hue: width × height RGB bytes, rows from the top.
// Saturation grows linearly to the right, value as (row / (height − 1))^2.2 downwards, so
// the grey column runs evenly in encoded bytes from black to white.
std::vector<std::uint8_t> value_square_pixels(double hue, int width, int height);

// Exactly six hexadecimal digits "rrggbb" (either case, nothing else: no sign, no
// prefix, no spaces), each byte / 255; nothing otherwise.
std::optional<colour3> parse_hex_colour(const std::string& text);

// "%02x%02x%02x" of the linear channels, each 255 × c clamped to [0, 255] and rounded
// half up.
std::string format_hex_colour(const colour3& c);

// A number typed into a channel field: the whole text (surrounding blanks aside) as a
// floating-point number. Texts that do not parse, and NaN or infinite numbers, give
// nothing, so they never reach a colour.
std::optional<double> parse_channel_number(const std::string& text);

} // namespace app

namespace app {

// The cell of a swatch list of count entries across width pixels under x: cells are
// width div count wide and the last one takes the remainder. −1 when there is no cell to
// pick (an empty list, or cells of no width).
int swatch_cell_index(int x, int width, int count);

} // namespace app
