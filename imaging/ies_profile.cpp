/*
 * Parses the text of an IES photometric profile into an ies_profile and resamples its candela
 * table onto a float map. parse_ies_profile walks the text once with ies_scanner: it reads the
 * version line, keyword lines up to TILT, the header numbers, both angle lists and the candela
 * values. It stops at the first failure with its message in profile.error. sample_ies_profile
 * interpolates between the bracketing angles for each pixel.
 */
#include "imaging/ies_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace gilext {

namespace {

constexpr int max_angle_count = 32767;

// Every control byte, the space and every byte of 0x80 or above separate tokens, so a non-ASCII
// byte never forms part of a token.
bool is_blank(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x21 || b >= 0x80;
}

// A cursor over the profile text with the grammar's two kinds of token.
class ies_scanner {
public:
    explicit ies_scanner(const std::string& text) : text_(text) {}

    bool at_end() const { return pos_ >= text_.size(); }
    std::size_t remaining() const { return text_.size() - pos_; }

    void skip_blanks()
    {
        while (!at_end() && is_blank(text_[pos_]))
            ++pos_;
    }

    std::string_view rest_of_line() const
    {
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n')
            ++end;
        return std::string_view(text_).substr(pos_, end - pos_);
    }

    // Stops in front of the line break; the next skip_blanks consumes it, since carriage return
    // and line feed count as blanks.
    void skip_line()
    {
        pos_ += rest_of_line().size();
    }

    // A header number's token: up to the next blank; blanks behind it are skipped.
    // False when the text has ended.
    bool header_token(std::string& token)
    {
        skip_blanks();
        if (at_end())
            return false;
        const std::size_t start = pos_;
        while (!at_end() && !is_blank(text_[pos_]))
            ++pos_;
        token.assign(text_, start, pos_ - start);
        skip_blanks();
        return true;
    }

    // A list value's token: up to the next blank or comma; blanks and then commas behind it
    // are skipped. An empty token (at a comma) reads as 0. False when the text has ended.
    bool list_value(float& value)
    {
        skip_blanks();
        if (at_end())
            return false;
        const std::size_t start = pos_;
        while (!at_end() && !is_blank(text_[pos_]) && text_[pos_] != ',')
            ++pos_;
        const std::string token(text_, start, pos_ - start);
        skip_blanks();
        while (!at_end() && text_[pos_] == ',')
            ++pos_;
        value = static_cast<float>(std::atof(token.c_str()));
        return true;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

bool fail(ies_profile& profile, const char* message)
{
    profile.error = message;
    return false;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Skips the keyword lines up to and including the TILT line.
bool read_keywords(ies_scanner& in, ies_profile& profile)
{
    for (;;) {
        in.skip_blanks();
        if (in.at_end())
            return true;
        const std::string_view line = in.rest_of_line();
        in.skip_line();
        // Only these four spellings of TILT with NONE are accepted; any other TILT= or TILT line
        // is refused, and text that ends before any TILT line is not an error here.
        for (const char* none : {"TILT=NONE", "TILT= NONE", "TILT =NONE", "TILT = NONE"})
            if (starts_with(line, none))
                return true;
        if (starts_with(line, "TILT=") || starts_with(line, "TILT "))
            return fail(profile, "Not supported yet.");
    }
}

bool read_header_numbers(ies_scanner& in, ies_profile& profile, int& vertical_count, int& horizontal_count)
{
    std::string token;
    auto next = [&] { return in.header_token(token); };
    auto as_float = [&] { return static_cast<float>(std::atof(token.c_str())); };

    if (!next())
        return fail(profile, "Unexpected end of data.");
    profile.number_of_lamps = as_float();
    // A negated range test, so that a NaN count, which compares false both ways, is refused too.
    if (!(profile.number_of_lamps >= 0 && profile.number_of_lamps <= max_angle_count))
        return fail(profile, "Light Count is not valid");
    if (!next())
        return fail(profile, "Unexpected end of data.");
    profile.lumens_per_lamp = as_float();
    if (!next())
        return fail(profile, "Unexpected end of data.");
    profile.candela_multiplier = as_float();
    if (!(profile.candela_multiplier >= 0) || !std::isfinite(profile.candela_multiplier))
        return fail(profile, "CandalaMult is not positive number");
    if (!next())
        return fail(profile, "Unexpected end of data.");
    vertical_count = std::atoi(token.c_str());
    if (vertical_count < 1 || vertical_count > max_angle_count)
        return fail(profile, "VAnglesNum is not valid");
    if (!next())
        return fail(profile, "Unexpected end of data.");
    horizontal_count = std::atoi(token.c_str());
    if (horizontal_count < 1 || horizontal_count > max_angle_count)
        return fail(profile, "HAnglesNum is not valid");

    int* const integers[] = {&profile.photometric_type, &profile.units_type};
    for (int* field : integers) {
        if (!next())
            return fail(profile, "Unexpected end of data.");
        *field = std::atoi(token.c_str());
    }
    float* const floats[] = {&profile.width, &profile.length, &profile.height, &profile.ballast_factor,
        &profile.ballast_lamp_photometric_factor, &profile.input_watts};
    for (float* field : floats) {
        if (!next())
            return fail(profile, "Unexpected end of data.");
        *field = as_float();
    }
    return true;
}

// Reads `count` angles that must not decrease.
bool read_angles(ies_scanner& in, int count, std::vector<float>& angles)
{
    angles.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // Equal neighbours pass: 0, 45, 45, 90 is accepted, while 0, 90, 45 fails at the third
        // value.
        if (!in.list_value(angles[i]) || !std::isfinite(angles[i]) || (i > 0 && angles[i] < angles[i - 1]))
            return false;
    }
    return true;
}

} // namespace

bool parse_ies_profile(const std::string& text, ies_profile& profile)
{
    ies_scanner in(text);
    // The version line is kept verbatim and only has to be non-empty; text that opens with a line
    // break fails here.
    const std::string_view version = in.rest_of_line();
    if (version.empty())
        return fail(profile, "Unknown IES version");
    profile.version.assign(version);
    in.skip_line();

    if (!read_keywords(in, profile))
        return false;
    int nv = 0, nh = 0;
    if (!read_header_numbers(in, profile, nv, nh))
        return false;
    // Every value takes at least one byte of the text: refuse counts the text cannot hold
    // before allocating for them.
    const std::uint64_t values = std::uint64_t(nv) + std::uint64_t(nh) + std::uint64_t(nv) * std::uint64_t(nh);
    // With both counts at 32767 this needs 1,073,741,823 values, so such counts are refused unless
    // the remaining text is at least that long.
    if (values > in.remaining())
        return fail(profile, "Unexpected end of data.");

    if (!read_angles(in, nv, profile.vertical_angles))
        return fail(profile, "V Values is not valid");
    if (!read_angles(in, nh, profile.horizontal_angles))
        return fail(profile, "H Values is not valid");
    auto& h = profile.horizontal_angles;
    // Shifts the planes so the first is 0, keeping their spacing: 90, 135, 180 becomes 0, 45, 90.
    if (h[0] != 0) {
        const float first = h[0];
        for (float& angle : h)
            angle -= first;
    }

    auto& candela = profile.candela_values;
    candela.resize(std::size_t(nv) * std::size_t(nh));
    float largest = 0;
    for (float& value : candela) {
        if (!in.list_value(value))
            return fail(profile, "Unexpected end of data.");
        // The product of two finite floats can still overflow to infinity; the check below refuses
        // it.
        value *= profile.candela_multiplier;
        if (!std::isfinite(value))
            return fail(profile, "Candela values are not valid");
        largest = std::max(largest, value);
    }
    // largest starts at 0, so negative values never raise it: a table with no positive value is
    // refused.
    if (!(largest > 0))
        return fail(profile, "Candela values are all zero");

    // Close the circle when the last plane is one step short of 360 degrees.
    if (nh > 1 && std::fabs((h[1] - h[0]) - (360.0f - h[std::size_t(nh) - 1])) < 0.01f) {
        // Example: planes 0, 90, 180, 270 have step 90 and 360 - 270 = 90, so a 360 plane is
        // appended with a copy of plane 0's nv values, letting sampling wrap.
        h.push_back(360.0f);
        candela.insert(candela.end(), candela.begin(), candela.begin() + nv);
    }

    // After the table one more token, such as a closing keyword, may follow; a second token is
    // refused.
    in.skip_blanks();
    if (!in.at_end()) {
        std::string token;
        in.header_token(token);
        if (!in.at_end())
            return fail(profile, "Unexpected content after END.");
    }
    profile.error.clear();
    return true;
}

bool sample_ies_profile(const ies_profile& profile, float* out, int width, int height, int channels)
{
    if (channels != 1 && channels != 3 && channels != 4)
        return false;
    const auto& V = profile.vertical_angles;
    const auto& H = profile.horizontal_angles;
    const auto& C = profile.candela_values;
    const std::size_t nv = V.size(), nh = H.size();
    if (nv == 0 || nh == 0 || C.size() != nv * nh || width < 1 || height < 1)
        return false;
    // The maximum is taken from the table itself, so a profile filled by other code without a
    // positive finite maximum is refused as well.
    const float max = *std::max_element(C.begin(), C.end());
    if (!(max > 0) || !std::isfinite(max))
        return false;
    const float inv_max = 1.0f / max;
    const float last_h = H[nh - 1];

    // C[m, k]: horizontal index m, vertical index k.
    auto candela = [&](std::size_t m, std::size_t k) { return C[m * nv + k]; };
    auto value_at = [&](float theta, float phi) -> float {
        if (theta < V[0] || theta > V[nv - 1])
            return 0;
        // Symmetry by the last horizontal angle: 0 means one plane for all directions; 90 or 180
        // means mirrored repeats, e.g. last 90 and phi 120 gives k 1, phi 30, mirrored to 60,
        // while phi 200 gives k 2 and stays 20; other last angles leave directions beyond it dark.
        if (last_h == 0) {
            phi = 0;
        } else if (last_h == 90 || last_h == 180) {
            const int k = static_cast<int>(phi / last_h);
            phi -= last_h * float(k);
            if (k % 2 == 1)
                phi = last_h - phi;
        } else if (phi > last_h) {
            return 0;
        }
        // The bracketing pair is the first angle not below the target and the one before it,
        // clamped at both ends. Example: V 0, 45, 90 and theta 60 give ka 1, kb 2, t = 15 / 45 =
        // 0.333.
        const std::size_t iv = std::size_t(std::lower_bound(V.begin(), V.end(), theta) - V.begin());
        const std::size_t ih = std::size_t(std::lower_bound(H.begin(), H.end(), phi) - H.begin());
        const std::size_t ka = iv > 0 ? iv - 1 : 0, kb = std::min(iv, nv - 1);
        const std::size_t ma = ih > 0 ? ih - 1 : 0, mb = std::min(ih, nh - 1);
        const float s = H[mb] - H[ma] > 0 ? (phi - H[ma]) / (H[mb] - H[ma]) : 0.0f;
        const float t = V[kb] - V[ka] > 0 ? (theta - V[ka]) / (V[kb] - V[ka]) : 0.0f;
        // Bilinear: interpolate across the horizontal planes at both vertical angles, then between
        // those two results, scaled so the brightest table value becomes 1.
        const float a = (candela(mb, ka) - candela(ma, ka)) * s + candela(ma, ka);
        const float b = (candela(mb, kb) - candela(ma, kb)) * s + candela(ma, kb);
        return ((b - a) * t + a) * inv_max;
    };

    const float row_step = 1.0f / float(height);
    const float column_step = 1.0f / float(width);
    for (int i = 0; i < height; ++i) {
        // Each pixel samples the leading edge of its cell: height 4 gives theta 0, 45, 90, 135, so
        // 180 itself is never sampled; columns likewise stop short of 360.
        const float theta = float(i) * row_step * 180.0f;
        for (int j = 0; j < width; ++j) {
            const float phi = float(j) * column_step * 360.0f;
            const float v = value_at(theta, phi);
            // The index is computed in size_t so that large maps do not overflow int; out must
            // hold width x height x channels floats.
            float* pixel = out + (std::size_t(i) * std::size_t(width) + std::size_t(j)) * std::size_t(channels);
            pixel[0] = v;
            if (channels >= 3)
                pixel[1] = pixel[2] = v;
            if (channels == 4)
                pixel[3] = 1.0f;
        }
    }
    return true;
}

} // namespace gilext
