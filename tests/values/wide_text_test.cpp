// The strict wide-text conversions: UTF-32 wide texts to UTF-8, and to and from the UTF-16
// units that archives hold.

#include "values/wide_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct utf8_case {
    const char* label;
    std::wstring text;
    std::string utf8;
};

TEST(WideText, ToUtf8)
{
    const utf8_case cases[] = {
        {"empty", L"", ""},
        {"ascii", L"abc", "abc"},
        {"two bytes", L"\u00e9", "\xC3\xA9"},
        {"three bytes", L"\u20ac", "\xE2\x82\xAC"},
        {"four bytes", L"\U0001F600", "\xF0\x9F\x98\x80"},
        {"last code point", L"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"stops at NUL", std::wstring(L"a\0b", 3), "a"},
        {"high surrogate alone", std::wstring(1, wchar_t(0xD83D)), ""},
        {"low surrogate alone", std::wstring(L"x") + wchar_t(0xDE00), ""},
        {"surrogate pair as two characters", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, ""},
        {"beyond U+10FFFF", std::wstring(1, wchar_t(0x110000)), ""},
        {"surrogate after NUL is not looked at", std::wstring{L'a', L'\0', wchar_t(0xD800)}, "a"},
    };
    for (const utf8_case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string out = "previous content";
        qv::wide_to_utf8(c.text, out);
        EXPECT_EQ(out, c.utf8);
    }
}

TEST(WideText, Utf16UnitsRoundTripIncludingUnpairedSurrogates)
{
    EXPECT_EQ(qv::wide_to_utf16(L"a\U0001F600"), (std::u16string{u'a', char16_t(0xD83D), char16_t(0xDE00)}));
    EXPECT_EQ(qv::utf16_to_wide(u"a\U0001F600"), L"a\U0001F600");
    // An unpaired unit is kept as the character of its value, so nothing read is lost.
    const std::u16string odd{char16_t(0xDE00), u'b', char16_t(0xD83D)};
    EXPECT_EQ(qv::wide_to_utf16(qv::utf16_to_wide(odd)), odd);
    EXPECT_THROW(qv::wide_to_utf16(std::wstring(1, wchar_t(0x110000))), std::range_error);
}

} // namespace
