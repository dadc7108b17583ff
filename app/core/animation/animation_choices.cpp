/*
 * Builds the choice labels from the preset tables and finds the table row that matches a document
 * value. When no row matches, the last row is rewritten as a custom entry that shows the value.
 * Only the quality labels are translated. The row functions take the labels by value and move them
 * into the result.
 */
#include "app/core/animation/animation_choices.h"

#include "app/core/render/preset_tables.h"

#include <wx/intl.h>

#include <algorithm>

namespace app {

namespace {

constexpr int min_custom_quality = 4;
constexpr int max_custom_quality = 8192;

} // namespace

std::vector<wxString> resolution_labels()
{
    std::vector<wxString> labels;
    for (const resolution_t& row : animation_resolutions) {
        labels.push_back(row.label);
    }
    return labels;
}

std::vector<wxString> quality_labels()
{
    std::vector<wxString> labels;
    for (const preset_t& row : animation_qualities) {
        labels.push_back(wxGetTranslation(row.label));
    }
    return labels;
}

std::vector<wxString> fps_labels()
{
    std::vector<wxString> labels;
    for (const preset_t& row : animation_frame_rates) {
        labels.push_back(row.label);
    }
    return labels;
}

choice_rows_t resolution_rows(std::vector<wxString> labels, const scenix::math::vec<int, 2>& resolution)
{
    // The last table row is also the custom row.
    const int last = int(animation_resolutions.size()) - 1;
    for (int row = 0; row <= last; ++row) {
        if (animation_resolutions[row].width == resolution.x() && animation_resolutions[row].height == resolution.y()) {
            return {std::move(labels), row};
        }
    }
    // For example, 1000 x 500 matching no row turns the last label into "1000 x 500 (Custom)". A
    // later match only changes the selected row, so this text stays.
    labels[last] = wxString::Format("%d x %d", resolution.x(), resolution.y()) + " " + _("(Custom)");
    return {std::move(labels), last};
}

choice_rows_t quality_rows(std::vector<wxString> labels, float quality)
{
    const int last = int(animation_qualities.size()) - 1;
    // The last row is reset before matching, so a preset match after a custom quality shows plain
    // "Custom" again.
    labels[last] = _("Custom");
    for (int row = 0; row <= last; ++row) {
        if (animation_qualities[row].value == quality) {
            return {std::move(labels), row};
        }
    }
    // The quality is truncated, so a custom 300.5 reads "Custom (300 spp)".
    labels[last] += " " + wxString::Format("(%d spp)", int(quality));
    return {std::move(labels), last};
}

choice_rows_t fps_rows(std::vector<wxString> labels, float fps)
{
    const int last = int(animation_frame_rates.size()) - 1;
    for (int row = 0; row <= last; ++row) {
        // This is an exact float comparison, so a rate matches only a row that holds the same
        // float.
        if (animation_frame_rates[row].value == fps) {
            return {std::move(labels), row};
        }
    }
    // For example, 12.5 fps matching no row shows "Custom (12 fps)", with the number truncated.
    labels[last] = _("Custom") + " " + wxString::Format("(%d fps)", int(fps));
    return {std::move(labels), last};
}

int clamp_custom_quality(int quality)
{
    // For example, 2 becomes 4 and 10000 becomes 8192.
    return std::clamp(quality, min_custom_quality, max_custom_quality);
}

} // namespace app
