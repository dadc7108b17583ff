#pragma once

// One face view of the material page: a panel with the surface parameter rows of a
// material's front or back face (or of the single face of a one-sided material). Every
// row reports to the page with this face, so the page knows which sub-map to edit.

#include "app/editor/editor_page.h"

#include "plexo/ustring.h"

#include <wx/bitmap.h>

#include <vector>

class wxPanel;
class wxStaticLine;

namespace app {

class MaterialFace {
public:
    // `proportional` and `proportional_pressed`: the "Constrain Proportions" toggle's
    // bitmaps of the two-value rows.
    MaterialFace(wxWindow* parent, EditorPage* page, const plexo::ustring& face, int border,
                 const wxBitmap& proportional, const wxBitmap& proportional_pressed);

    wxPanel* panel = nullptr;
    std::vector<wxStaticLine*> lines;
    param_rows_t rows;
    plexo::ustring face; // _front_ or _back_: the face's key in a material map
};

} // namespace app
