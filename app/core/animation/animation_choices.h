#pragma once

// What the animation dialog's resolution, quality and frame-rate choices show for the
// document's values: the rows' texts and the row to select. A value no preset holds is
// shown in the last row with its own number.

#include "scenix/vec.h"

#include <wx/string.h>

#include <vector>

namespace app {

struct choice_rows_t {
    std::vector<wxString> labels;
    int selected = 0;
};

// `labels` are the rows as they stand: the resolution and frame-rate rows keep a custom
// text once given one, the quality's last row goes back to "Custom" on a preset match.
choice_rows_t resolution_rows(std::vector<wxString> labels, const scenix::math::vec<int, 2>& resolution);
choice_rows_t quality_rows(std::vector<wxString> labels, float quality);
choice_rows_t fps_rows(std::vector<wxString> labels, float fps);

// The preset rows' labels as the choices start.
std::vector<wxString> resolution_labels();
std::vector<wxString> quality_labels();
std::vector<wxString> fps_labels();

// A typed custom quality brought into 4 … 8192 samples per pixel.
int clamp_custom_quality(int quality);

} // namespace app
