#pragma once

// The hue ring of the colour picker as RGBA pixels: hue h at h degrees clockwise from the
// right on screen (y grows downwards) about the centre (size / 2 − 0.5, size / 2 − 0.5),
// full saturation and value, gamma-encoded like the swatches, opaque between 0.76 R and
// R (R = size / 2) with antialiased edges and transparent elsewhere. The build writes it
// as "icons/ColorPanelHueWheel-150.png"; the picker draws it itself when that file
// cannot be read.

#include <cstdint>
#include <vector>

namespace app {

constexpr double hue_ring_inner_fraction = 0.76;

// size × size pixels, four bytes each, rows from the top.
std::vector<std::uint8_t> hue_wheel_rgba(int size);

} // namespace app
