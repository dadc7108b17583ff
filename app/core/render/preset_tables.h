#pragma once

// The preset tables of the render and animation dialogs. Where a table has a "Custom"
// entry it is the last one, and its value -1 marks "the user types the value".

#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace app {

// A labelled number: a frame rate or a target of samples per pixel.
struct preset_t {
    wxString label;
    float value;
};

struct resolution_t {
    std::int32_t width;
    std::int32_t height;
    wxString label;
};

extern const std::vector<preset_t> animation_frame_rates;
extern const std::vector<preset_t> animation_qualities;
extern const std::vector<resolution_t> animation_resolutions;
extern const std::vector<preset_t> render_qualities;
extern const std::vector<resolution_t> render_resolutions;

} // namespace app
