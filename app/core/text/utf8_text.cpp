/*
 * Strict and lossy UTF-8 decoders share one table, classify, which gives each lead byte's sequence
 * length and the allowed range of its first continuation byte. from_utf8 throws at the first byte
 * outside those ranges, while decode_utf8_lossy emits U+FFFD and resumes. The encoders go the
 * other way: to_utf8 replaces characters that are not scalar values before appending, and to_utf16
 * splits characters above U+FFFF into surrogate pairs. Paths are built from the bytes after the
 * strict check and read back unchanged.
 */
#include "app/core/text/utf8_text.h"

#include "values/wide_text.h"

#include <cstddef>
#include <stdexcept>

namespace app {
namespace {

constexpr wchar_t replacement = 0xFFFD;

// The sequence length a lead byte announces and the range its first continuation byte
// must lie in (narrower than 80..BF where the plain range would allow overlong forms,
// surrogates or values past U+10FFFF); length 0 for a byte that cannot lead.
struct lead_t {
    int length;
    // low and high bound only the first continuation byte; every later one must lie in 80..BF, as
    // both decoders enforce.
    unsigned char low;
    unsigned char high;
};

lead_t classify(unsigned char b)
{
    if (b < 0x80)
        return {1, 0, 0};
    if (b < 0xC2)
        return {0, 0, 0};
    if (b < 0xE0)
        return {2, 0x80, 0xBF};
    // E0 80..9F would spell values below U+0800 that fit in two bytes (E0 9F BF would be U+07FF),
    // so E0 needs A0 or above.
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    // ED A0..BF would give U+D800..U+DFFF, the surrogates; F0 below 90 is overlong, and F4 above
    // 8F passes U+10FFFF.
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b < 0xF0)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b < 0xF4)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The strict decoder's only way out on bad input, so every kind of ill-formed text raises the same
// exception.
[[noreturn]] void bad_conversion() { throw std::range_error("bad conversion"); }

} // namespace

std::wstring from_utf8(std::string_view bytes)
{
    std::wstring out;
    // Each character takes at least one byte, so the byte count is an upper bound on the output
    // length.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const lead_t lead = classify(b);
        if (lead.length == 0)
            bad_conversion();
        // The mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07
        // for 4. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t code = lead.length == 1 ? b : b & (0xFF >> (lead.length + 1));
        for (int k = 1; k < lead.length; ++k) {
            const unsigned char low = k == 1 ? lead.low : 0x80;
            const unsigned char high = k == 1 ? lead.high : 0xBF;
            // A sequence cut off by the end of the input throws here rather than reading past the
            // view.
            if (i + k >= bytes.size())
                bad_conversion();
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if (c < low || c > high)
                bad_conversion();
            code = (code << 6) | (c & 0x3F);
        }
        out += static_cast<wchar_t>(code);
        i += lead.length;
    }
    return out;
}

std::string to_utf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t w : text) {
        const auto c = static_cast<char32_t>(w);
        const bool scalar = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        qv::append_utf8(scalar ? c : char32_t(replacement), out);
    }
    return out;
}

std::filesystem::path utf8_path(std::string_view bytes)
{
    // The decoded text is thrown away; the call is made only so that ill-formed bytes throw before
    // a path is built from them.
    from_utf8(bytes);
    return std::filesystem::path(std::string(bytes));
}

// native() hands back the stored bytes without any conversion, which is what keeps a non-UTF-8
// name intact.
std::string to_utf8(const std::filesystem::path& path) { return path.native(); }

std::wstring decode_utf8_lossy(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const lead_t lead = classify(b);
        if (lead.length == 1) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        // A byte that cannot start a sequence (a stray continuation byte, C0, C1, F5 and above)
        // becomes one U+FFFD and only that byte is consumed.
        if (lead.length == 0) {
            out += replacement;
            ++i;
            continue;
        }
        char32_t code = b & (0xFF >> (lead.length + 1));
        std::size_t next = i + 1;
        bool whole = true;
        for (int k = 1; k < lead.length; ++k, ++next) {
            const unsigned char low = k == 1 ? lead.low : 0x80;
            const unsigned char high = k == 1 ? lead.high : 0xBF;
            if (next >= bytes.size() || static_cast<unsigned char>(bytes[next]) < low ||
                static_cast<unsigned char>(bytes[next]) > high) {
                whole = false;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(bytes[next]) & 0x3F);
        }
        // A broken sequence is replaced up to the byte that broke it, which starts anew.
        out += whole ? static_cast<wchar_t>(code) : replacement;
        // next stops on the byte that broke the sequence, which is not consumed. For example, E2
        // 82 41 gives one U+FFFD for E2 82, then 41 decodes as 'A'.
        i = next;
    }
    return out;
}

std::u16string to_utf16(const std::wstring& text)
{
    std::u16string units;
    units.reserve(text.size());
    for (const wchar_t c : text) {
        const auto code = char32_t(c);
        if (code < 0x10000) {
            units.push_back(char16_t(code));
        } else {
            // For U+1F600, code − 0x10000 = 0xF600. Its top ten bits, 0x3D, give D83D, and its low
            // ten bits, 0x200, give DE00 on the next line.
            units.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

} // namespace app
