/*
 * Builds the panel of one material face as a grid bag sizer: a top spacer, the texture placement
 * rows (rotation, size, position), a separator, then the surface rows taken from a table. Each row
 * is made by the page's add_* helpers with this face passed along, and it lands in `rows` keyed by
 * parameter name. The grid's row numbers fix the order of the rows on screen.
 */
#include "app/editor/material_face.h"

#include "app/editor/color_param.h"
#include "app/editor/float_param.h"
#include "app/editor/vec2_param.h"

#include "scenix/params.h"

#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/statline.h>

namespace app {

namespace sp = scenix::params;

namespace {

// A surface row below the separator: a colour, or a float with its ranges.
struct face_row_t {
    // Grid row of the entry; it must be below the separator at row 4 and unique among the rows.
    int row;
    const char* label;
    // Points at one of the scenix parameter names; the row is keyed and reported by it.
    const plexo::ustring* name;
    // True makes a colour row; the two range fields are then unused and left at 0.
    bool colour;
    // Whether the row gets a texture button; Mask Threshold is the only row without one.
    bool button;
    // Slider end and highest typed value, both from 0: Specular slides over 0..1 but accepts up to
    // 3, and Emission Power slides to 1000 but takes up to 1000000.
    float slider_max;
    float value_max;
};

} // namespace

MaterialFace::MaterialFace(wxWindow* parent, EditorPage* page, const plexo::ustring& face, int border,
                           const wxBitmap& proportional, const wxBitmap& proportional_pressed)
    : face(face)
{
    panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* grid = new wxGridBagSizer(0, 0);
    panel->SetSizer(grid);
    // Empty cells take no room, so unused rows and columns add no gaps.
    grid->SetEmptyCellSize(wxSize(0, 0));
    grid->SetFlexibleDirection(wxBOTH);
    // A 5-pixel spacer across all three columns forms the top margin at row 0.
    grid->Add(0, 5, wxGBPosition(0, 0), wxGBSpan(1, 3));

    page->add_float_param(this, rows, panel, grid, 1, sp::_rotation_, "Rotation", false, 0, 360, 0, 360);
    // The lower bound of 0.000001 keeps both size components above zero; position may go negative.
    page->add_vec2_param(this, rows, panel, grid, 2, sp::_scale_, "Size", false, true, true, proportional,
                         proportional_pressed, vec2f(0.000001f, 0.000001f), vec2f(1000000.0f, 1000000.0f),
                         wxNullBitmap);
    page->add_vec2_param(this, rows, panel, grid, 3, sp::_translation_, "Position", false, true, false, proportional,
                         proportional_pressed, vec2f(-1000000.0f, -1000000.0f), vec2f(1000000.0f, 1000000.0f),
                         wxNullBitmap);
    // The separator is kept in `lines` so its owner can reach it after construction.
    auto* line = new wxStaticLine(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    grid->Add(line, wxGBPosition(4, 0), wxGBSpan(1, 3), wxEXPAND | wxALL, border);
    lines.push_back(line);

    const face_row_t surface_rows[] = {
        {5, "Basecolor", &sp::_basecolor_, true, true, 0, 0},
        {6, "Normal", &sp::_normal_, false, true, 1, 1},
        {7, "Subsurface", &sp::_subsurface_, false, true, 1, 1},
        {8, "Subsurface Radius", &sp::_subsurface_radius_, false, true, 1, 1},
        {9, "Subsurface color", &sp::_subsurface_color_, true, true, 0, 0},
        {10, "Metallic", &sp::_metallic_, false, true, 1, 1},
        {11, "Specular", &sp::_specular_, false, true, 1, 3},
        {12, "Specular Tint", &sp::_specular_tint_, false, true, 1, 1},
        {13, "Roughness", &sp::_roughness_, false, true, 1, 1},
        {14, "Anisotropy", &sp::_anisotropy_, false, true, 1, 1},
        {15, "Anisotropy Rotation", &sp::_anisotropy_rotation_, false, true, 1, 1},
        {16, "Sheen", &sp::_sheen_, false, true, 1, 1},
        {17, "Sheen Tint", &sp::_sheen_tint_, false, true, 1, 1},
        {18, "Clearcoat", &sp::_clearcoat_, false, true, 1, 1},
        {19, "Clearcoat Roughness", &sp::_clearcoat_roughness_, false, true, 1, 1},
        {20, "Clearcoat Normal", &sp::_clearcoat_normal_, false, true, 1, 1},
        {21, "Opacity", &sp::_opacity_, false, true, 1, 1},
        {22, "Mask", &sp::_mask_, false, true, 1, 1},
        {23, "Mask Threshold", &sp::_mask_threshold_, false, false, 1, 1},
        {24, "Transmission Roughness", &sp::_transmission_roughness_, false, true, 1, 1},
        {25, "Emission Power", &sp::_emission_power_, false, true, 1000, 1000000},
        {26, "Emission Color", &sp::_emission_color_, true, true, 0, 0},
    };
    // Each table entry becomes a colour row or a float row with the range 0..slider_max on the
    // slider and 0..value_max typed.
    for (const face_row_t& r : surface_rows) {
        if (r.colour)
            page->add_color_param(this, rows, panel, grid, r.row, *r.name, r.label, r.button);
        else
            page->add_float_param(this, rows, panel, grid, r.row, *r.name, r.label, r.button, 0, r.slider_max, 0,
                                  r.value_max);
    }
    // Growable once the grid has its columns.
    grid->AddGrowableCol(1, 1);
    // Sizes the panel to the grid's minimum size once every row is in it.
    panel->Fit();
}

} // namespace app
