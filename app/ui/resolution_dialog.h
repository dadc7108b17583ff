#pragma once

// Asks for an image resolution (width and height in pixels) that is not among the
// presets. Nothing is validated while the dialog is open; the caller reads the clamped
// value after ShowModal returned wxID_OK.

#include "scenix/vec.h"

#include <wx/dialog.h>

class wxTextCtrl;

namespace app {

class ResolutionDialog : public wxDialog {
public:
    ResolutionDialog(wxWindow* parent, const scenix::math::vec<int, 2>& resolution);

    // Width and height typed, each clamped to 16 … 16384; a text that is not a number
    // gives 1024 for the width and 768 for the height.
    scenix::math::vec<int, 2> get_resolution() const;

    static constexpr int min_side = 16;
    static constexpr int max_side = 16384;
    static constexpr int fallback_width = 1024;
    static constexpr int fallback_height = 768;

private:
    wxTextCtrl* width_text;
    wxTextCtrl* height_text;
};

} // namespace app
