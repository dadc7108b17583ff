#pragma once

// The hair parameters the hair dialog shows: its number fields with their ranges and the
// values its choices offer. A field's text is committed only when all of it parses as a
// number; the value is then clamped into the field's range and stored only when it
// differs from what the map holds.

#include "plexo/any_map.h"
#include "plexo/ustring.h"

#include <wx/string.h>

#include <optional>
#include <vector>

namespace app {

struct hair_field_t {
    plexo::ustring key;
    bool integer; // an int in the map; else a float
    double lowest, highest;
    double fallback; // shown when the map lacks the key or holds another type
};

// The nine number fields in the order the dialog lists them.
const std::vector<hair_field_t>& hair_number_fields();
// The field of `key`; null for a key without one.
const hair_field_t* find_hair_field(const plexo::ustring& key);

// The value `text` gives the field: parsed whole (leading blanks allowed; an integer in
// the 32-bit range, a float through a double), then clamped (floats to the maximum first,
// then to the minimum). Nothing when the text does not parse.
struct hair_field_value_t {
    double value;   // clamped; an integer field holds a whole number
    bool clamped;   // the typed value lay outside the range
};
std::optional<hair_field_value_t> parse_hair_field(const hair_field_t& field, const wxString& text);

// The value the map holds for the field, as the comparison before storing sees it: 0 when
// missing or of another type.
double stored_hair_value(const plexo::any_map& params, const hair_field_t& field);

enum class hair_commit_t {
    refused,   // the text does not parse: show the stored value again
    unchanged, // the stored value was typed: nothing to do
    clamped,   // clamped to the stored value: show it
    stored,    // a new value is in the map: show it and rebuild the hair
};
// Commits the text typed into the field of `key` into `params`.
hair_commit_t commit_hair_field(plexo::any_map& params, const hair_field_t& field, const wxString& text);

// What the field shows for the map: integers with "%d" (1 when the map lacks one), floats
// in the parameter widgets' number format (the fallback when the map lacks one).
wxString hair_field_text(const plexo::any_map& params, const hair_field_t& field);

struct hair_choice_entry_t {
    const char* label; // shown as written
    plexo::ustring value;
};
// "Hair Type": Blade, Flat, Round.
const std::vector<hair_choice_entry_t>& hair_type_entries();
// The eight directions of "Direction Align" and "Gravity Dir", from the positive normal
// to the negative Z axis.
const std::vector<hair_choice_entry_t>& hair_direction_entries();

// The three parameters that take a texture map, with the tooltip of their button:
// density ("Hair Density"), length scale ("Length Scale") and direction ("Hair Direction").
struct hair_texture_slot_t {
    plexo::ustring key;
    const char* tooltip;
};
const std::vector<hair_texture_slot_t>& hair_texture_slots();

} // namespace app
