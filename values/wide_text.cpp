/*
 * Converts 32-bit wide text to UTF-8 and to and from UTF-16, one character at a time. The UTF-8
 * path is all-or-nothing. wide_to_utf16 refuses only characters above U+10FFFF and passes
 * surrogate-range characters through as single units.
 */
#include "values/wide_text.h"

#include <stdexcept>

namespace qv {

namespace {

constexpr char32_t max_code_point = 0x10FFFF;

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }


} // namespace

void append_utf8(char32_t c, std::string& out)
{
    // For example, U+00E9 takes the two-byte branch and gives 0xC3, 0xA9, while U+1F600 takes the
    // last branch and gives F0 9F 98 80.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void wide_to_utf8(const std::wstring& text, std::string& out)
{
    // The text is built locally and moved in only at the end, so out never holds a partial
    // conversion.
    std::string result;
    result.reserve(text.size());
    for (const wchar_t w : text) {
        const auto c = char32_t(w);
        if (c == 0)
            break;
        if (is_surrogate(c) || c > max_code_point) {
            out.clear();
            return;
        }
        append_utf8(c, result);
    }
    out = std::move(result);
}

std::u16string wide_to_utf16(const std::wstring& text)
{
    std::u16string units;
    units.reserve(text.size());
    for (const wchar_t w : text) {
        const auto c = char32_t(w);
        if (c > max_code_point)
            throw std::range_error("A wide text holds a character above U+10FFFF, which UTF-16 cannot hold");
        if (c < 0x10000) {
            units += char16_t(c);
        } else {
            // For example, U+1F600 minus 0x10000 is 0xF600, which gives the units 0xD83D and
            // 0xDE00; utf16_to_wide undoes this.
            units += char16_t(0xD800 + ((c - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return units;
}

std::wstring utf16_to_wide(const std::u16string& units)
{
    std::wstring text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        // The bounds check stops a high surrogate in the last position from reading past the end;
        // such a surrogate falls to the single-unit branch.
        if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            text += wchar_t(0x10000 + ((u - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            text += wchar_t(u);
        }
    }
    return text;
}

} // namespace qv
