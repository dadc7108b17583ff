#pragma once

// The transform handle at the centre of the selection, shared by the main window, the
// canvas and a gizmo drag. This is its record with the values a new handle starts from;
// the projection, drawing and picking join it with the viewport's drawing.

#include <array>

namespace app {

struct gizmo_state_t {
    std::array<float, 4> center{0, 0, 0, 0}; // world position; the fourth lane is unused
    double scale = 1.0;                       // world units per gizmo unit
    std::array<std::array<float, 4>, 3> orientation{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    int hovered = -1; // the handle under the pointer or being dragged; -1 for none
    std::array<double, 16> modelview{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<double, 16> projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

} // namespace app
