/*
 * Maps linear colours to gamma-encoded display bytes and to hexadecimal and channel texts, parses
 * those texts back, and builds the value-square pixels and swatch hit-tests used by the colour
 * editors.
 */
#include "app/core/edit/colour_bytes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace app {

std::uint8_t encode_channel(double c)
{
    if (!(c > 0))
        return 0; // also NaN
    c = std::min(c, 1.0);
    // For example, 0.5 gives 0.5^(1/2.2) ≈ 0.7297, so 255 × 0.7297 ≈ 186.07, which truncates to
    // 186.
    return std::uint8_t(int(255 * std::pow(c, 1 / 2.2)) & 0xff);
}

rgb_bytes encode_colour(const colour3& c) { return {encode_channel(c[0]), encode_channel(c[1]), encode_channel(c[2])}; }

std::uint8_t label_grey(const rgb_bytes& s)
{
    const int mean = (int(s[0]) + s[1] + s[2]) / 3;
    return std::uint8_t((mean + 128) % 255);
}

std::uint8_t marker_grey(double v) { return std::uint8_t(int((v + 0.5) * 255) & 0xff); }

int round_half_up(double x)
{
    const double f = std::floor(x);
    // 2.5 gives 3 and −2.5 gives −2, since the floor is taken first.
    return int(f) + (x - f >= 0.5 ? 1 : 0);
}

std::vector<std::uint8_t> value_square_pixels(double hue, int width, int height)
{
    std::vector<std::uint8_t> out;
    if (width <= 0 || height <= 0)
        return out;
    out.reserve(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Raising the row fraction to 2.2 cancels encode_channel's 1/2.2 exponent, so the grey
        // column's bytes grow evenly; a single row takes full value.
        const double f = height > 1 ? std::pow(double(y) / (height - 1), 2.2) : 1.0;
        for (int x = 0; x < width; ++x) {
            const double s = width > 1 ? double(x) / (width - 1) : 0.0;
            const rgb_bytes px = encode_colour(hsv_to_rgb(hue, s, f));
            out.insert(out.end(), px.begin(), px.end());
        }
    }
    return out;
}

std::optional<colour3> parse_hex_colour(const std::string& text)
{
    // The digit check comes before strtoul so that strtoul cannot accept signs, a "0x" prefix or
    // blanks.
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isxdigit(ch); }))
        return std::nullopt;
    const unsigned long n = std::strtoul(text.c_str(), nullptr, 16);
    return colour3(float(((n >> 16) & 0xff) / 255.0), float(((n >> 8) & 0xff) / 255.0), float((n & 0xff) / 255.0));
}

std::string format_hex_colour(const colour3& c)
{
    // 0.5 gives 127.5, which rounds up to 128 and prints as "80"; parsing "80" back gives 128 /
    // 255 ≈ 0.502.
    auto byte = [](double x) { return round_half_up(std::clamp(255 * (std::isnan(x) ? 0.0 : x), 0.0, 255.0)); };
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", byte(c[0]), byte(c[1]), byte(c[2]));
    return text;
}

std::optional<double> parse_channel_number(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    const std::string body = text.substr(first, last - first + 1);
    char* end = nullptr;
    const double x = std::strtod(body.c_str(), &end);
    // The end pointer must reach the end of the trimmed text, so "1e" or "0.5x" fail where strtod
    // alone would accept a prefix.
    if (end != body.c_str() + body.size() || !std::isfinite(x))
        return std::nullopt;
    return x;
}

} // namespace app

namespace app {

int swatch_cell_index(int x, int width, int count)
{
    if (count <= 0 || width / count <= 0)
        return -1;
    // With width 100 and count 3, cells are 33 wide and x = 99 gives 3, which the clamp turns into
    // the last cell, 2.
    return std::clamp(x / (width / count), 0, count - 1);
}

} // namespace app
