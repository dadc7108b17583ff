/*
 * Holds the hair dialog's field table and choice lists as function-local statics built on first
 * use. It also runs the edit cycle for a number field: parse_hair_field turns text into a clamped
 * value, and commit_hair_field compares that value with stored_hair_value. It writes an int or a
 * float into the map only when the value differs. hair_field_text formats the stored value for
 * display again.
 */
#include "app/core/scatter/hair_fields.h"

#include "app/core/document/param_access.h"
#include "app/core/edit/value_format.h"

#include "scenix/params.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace sp = scenix::params;

namespace {

// The bounds as the map stores them: single-precision floats.
constexpr double as_float(double x) { return double(float(x)); }

} // namespace

// Float bounds and fallbacks go through as_float, so a value clamped to a bound compares equal to
// the float the map would store. Example: 0.01 is not exact in float, and a plain 0.01 bound would
// never match the stored 0.01f.
const std::vector<hair_field_t>& hair_number_fields()
{
    static const std::vector<hair_field_t> fields{
        {sp::_hair_count_, true, 1, 10000000, 1},
        {sp::_random_seed_, true, 1, 2147483647, 1},
        {sp::_length_, false, as_float(0.00001), 10000, as_float(0.01)},
        {sp::_segment_count_, true, 1, 100, 1},
        {sp::_start_radius_, false, as_float(0.000001), 10000, as_float(0.01)},
        {sp::_end_radius_, false, as_float(0.000001), 10000, as_float(0.01)},
        {sp::_direction_fuzziness_, false, 0, 1, as_float(0.1)},
        {sp::_length_fuzziness_, false, 0, 1, as_float(0.1)},
        {sp::_gravity_, false, 0, 10, as_float(0.1)},
    };
    return fields;
}

// Linear search through the nine fields; the first field whose key matches wins.
const hair_field_t* find_hair_field(const plexo::ustring& key)
{
    for (const hair_field_t& field : hair_number_fields())
        if (field.key == key)
            return &field;
    return nullptr;
}

std::optional<hair_field_value_t> parse_hair_field(const hair_field_t& field, const wxString& text)
{
    // ToInt in base 10 refuses text that is not a whole integer or lies outside int's range.
    // Example: "500" for the segment count parses, is clamped to 100 and is reported as clamped.
    if (field.integer) {
        int typed = 0;
        if (!text.ToInt(&typed, 10))
            return std::nullopt;
        const double value = std::clamp(double(typed), field.lowest, field.highest);
        return hair_field_value_t{value, value != double(typed)};
    }
    double wide = 0.0;
    if (!text.ToDouble(&wide) || std::isnan(wide))
        return std::nullopt;
    // Rounded to float before clamping and comparing: "0.1" becomes 0.1f widened to double, which
    // equals what the map holds after a float store.
    const double typed = double(float(wide));
    // With NaN refused above, clamping to highest and then lowest leaves every value inside the
    // range; infinities land on a bound.
    const double value = std::max(std::min(typed, field.highest), field.lowest);
    return hair_field_value_t{value, value != typed};
}

double stored_hair_value(const plexo::any_map& params, const hair_field_t& field)
{
    if (field.integer) {
        const int* held = find_param<int>(params, field.key);
        // A missing key and a value of another type both read as 0. Typing 0 into such a field,
        // where 0 is in range, then counts as unchanged and nothing is written.
        return held ? double(*held) : 0.0;
    }
    const float* held = find_param<float>(params, field.key);
    return held ? double(*held) : 0.0;
}

hair_commit_t commit_hair_field(plexo::any_map& params, const hair_field_t& field, const wxString& text)
{
    const std::optional<hair_field_value_t> typed = parse_hair_field(field, text);
    if (!typed)
        return hair_commit_t::refused;
    // An out-of-range value whose clamp equals the stored value is reported as clamped, not
    // unchanged, so the dialog shows the stored value again in place of the typed text.
    if (typed->value == stored_hair_value(params, field))
        return typed->clamped ? hair_commit_t::clamped : hair_commit_t::unchanged;
    // The type written matches the one stored_hair_value reads, so the next comparison sees this
    // value.
    if (field.integer)
        params[field.key] = int(typed->value);
    else
        params[field.key] = float(typed->value);
    return hair_commit_t::stored;
}

wxString hair_field_text(const plexo::any_map& params, const hair_field_t& field)
{
    if (field.integer) {
        // An integer field shows 1 when the map lacks an int; float fields use field.fallback
        // instead.
        int value = 1;
        try_get_param(params, field.key, value);
        return wxString::Format("%d", value);
    }
    const float* held = find_param<float>(params, field.key);
    const double value = held ? double(*held) : field.fallback;
    // make_value_format builds a printf-style format from the value with the arguments 4 and 3,
    // and that format is then applied to the same value.
    return wxString::Format(wxString(make_value_format(value, 4, 3)), value);
}

const std::vector<hair_choice_entry_t>& hair_type_entries()
{
    static const std::vector<hair_choice_entry_t> entries{
        {"Blade", sp::_hair_blade_},
        {"Flat", sp::_hair_flat_},
        {"Round", sp::_hair_round_},
    };
    return entries;
}

const std::vector<hair_choice_entry_t>& hair_direction_entries()
{
    static const std::vector<hair_choice_entry_t> entries{
        {"Positive Normal", sp::_pos_normal_}, {"Negative Normal", sp::_neg_normal_}, {"Positive X-Axis", sp::_pos_x_axis_},
        {"Negative X-Axis", sp::_neg_x_axis_}, {"Positive Y-Axis", sp::_pos_y_axis_}, {"Negative Y-Axis", sp::_neg_y_axis_},
        {"Positive Z-Axis", sp::_pos_z_axis_}, {"Negative Z-Axis", sp::_neg_z_axis_},
    };
    return entries;
}

const std::vector<hair_texture_slot_t>& hair_texture_slots()
{
    static const std::vector<hair_texture_slot_t> slots{
        {sp::_hair_density_, "Hair Density"},
        {sp::_hair_length_scale_, "Length Scale"},
        {sp::_hair_dir_, "Hair Direction"},
    };
    return slots;
}

} // namespace app
