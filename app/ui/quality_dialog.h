#pragma once

// Asks for a render quality target (samples per pixel) that is not among the presets.
// Nothing is validated while the dialog is open; the caller reads the clamped value
// after ShowModal returned wxID_OK.

#include <wx/dialog.h>

class wxTextCtrl;

namespace app {

class QualityDialog : public wxDialog {
public:
    QualityDialog(wxWindow* parent, int value);

    // The typed samples per pixel clamped to 1 … 1048576; 16 when the text is not a number.
    int get_quality() const;

    static constexpr int min_quality = 1;
    static constexpr int max_quality = 1 << 20;
    static constexpr int fallback_quality = 16;

private:
    wxTextCtrl* text;
};

} // namespace app
