#pragma once

// IES LM-63 photometric profiles: the parsed candela table and its resampling into an
// angular map (columns: horizontal angle 0..360 degrees, rows: vertical angle 0..180
// degrees), normalised so that the brightest direction is 1.

#include <string>
#include <vector>

namespace gilext {

struct ies_profile {
    float number_of_lamps = 0;
    float lumens_per_lamp = 0;
    float candela_multiplier = 0;
    int photometric_type = 0;
    int units_type = 0;
    float width = 0, length = 0, height = 0;
    float ballast_factor = 0, ballast_lamp_photometric_factor = 0, input_watts = 0;
    std::string error = "No data loaded";
    std::string version;
    std::vector<float> horizontal_angles; // degrees, non-decreasing, starting at 0
    std::vector<float> vertical_angles;   // degrees, non-decreasing
    // Horizontal-major: the vertical_angles.size() values of horizontal angle 0 first.
    std::vector<float> candela_values;
};

// Parses the text of a profile. On false `profile.error` holds the reason.
bool parse_ies_profile(const std::string& text, ies_profile& profile);

// Writes width x height pixels of `channels` floats (1, 3 or 4; the fourth is 1), row by
// row. False when the channel count is not 1, 3 or 4 or the profile has no light.
bool sample_ies_profile(const ies_profile& profile, float* out, int width, int height, int channels);

} // namespace gilext
