/*
 * Tests the UTF-8 conversions: a lossy decode that replaces broken input, strict ones that throw
 * std::range_error on it, the reverse encoding of wide text and paths, and a split into UTF-16
 * units. One table of cases serves both decode tests, and a case whose expected text holds U+FFFD
 * counts as broken.
 */
#include "app/core/text/utf8_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct utf8_case_t {
    const char* name;
    std::string bytes;
    std::wstring text;
};

// A valid lead followed by too few continuation bytes is one replacement, as "\xE2\x9C" before "z"
// shows, while a byte that cannot continue the sequence so far is replaced on its own:
// "\xE0\x80\xAF" gives three, because 0x80 may not follow 0xE0.
const utf8_case_t utf8_cases[] = {
    {"ascii", "plain 100%", L"plain 100%"},
    {"two, three and four bytes", "\xC3\xBC \xE2\x9C\x93 \xF0\x9F\x98\x80", L"\u00FC \u2713 \U0001F600"},
    {"highest code point", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
    {"stray continuation byte", "a\x80z", L"a\uFFFDz"},
    {"byte that never leads", "a\xFFz", L"a\uFFFDz"},
    {"overlong slash, two bytes", "\xC0\xAF", L"\uFFFD\uFFFD"},
    {"overlong three bytes", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
    {"surrogate", "\xED\xA0\x80z", L"\uFFFD\uFFFD\uFFFDz"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"cut off before an ASCII byte keeps that byte", "\xE2\x9C" "z", L"\uFFFDz"},
    {"cut off at the end", "ok\xF0\x9F\x98", L"ok\uFFFD"},
    {"cut off before a new lead", "\xE2\xC3\xBC", L"\uFFFD\u00FC"},
};

TEST(Utf8Text, DecodesValidTextAndReplacesEachBrokenPartOnce)
{
    for (const utf8_case_t& c : utf8_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::decode_utf8_lossy(c.bytes), c.text);
    }
}

TEST(Utf8Text, StrictConversionsRoundTripWellFormedTextAndRejectEveryBrokenPart)
{
    for (const utf8_case_t& c : utf8_cases) {
        SCOPED_TRACE(c.name);
        if (c.text.find(L'\uFFFD') == std::wstring::npos) {
            EXPECT_EQ(app::from_utf8(c.bytes), c.text);
            EXPECT_EQ(app::to_utf8(c.text), c.bytes);
            EXPECT_EQ(app::utf8_path(c.bytes).native(), c.bytes);
        } else {
            try {
                app::from_utf8(c.bytes);
                ADD_FAILURE() << "accepted";
            } catch (const std::range_error& e) {
                EXPECT_STREQ(e.what(), "bad conversion");
            }
            EXPECT_THROW(app::utf8_path(c.bytes), std::range_error);
        }
    }
}

TEST(Utf8Text, WideCharactersOutsideUnicodeBecomeReplacementCharacters)
{
    // A stored wide text (a texture path read back from UTF-16 with a lone surrogate) must
    // never make a conversion throw out of a window.
    for (const wchar_t w : {wchar_t(0xD800), wchar_t(0xDBFF), wchar_t(0xDC00), wchar_t(0xDFFF), wchar_t(0x110000),
                            wchar_t(0x7FFFFFFF)}) {
        SCOPED_TRACE(int(w));
        // EF BF BD is U+FFFD in UTF-8, so each unencodable unit becomes exactly one replacement
        // between the a and the z.
        EXPECT_EQ(app::to_utf8(std::wstring(L"a") + w + L"z"), "a\xEF\xBF\xBDz");
    }
    EXPECT_EQ(app::to_utf8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xEF\xBF\xBD\xEF\xBF\xBD")
        << "a pair in 32-bit units is two lone surrogates, not one character";
}

TEST(Utf8Text, PathBytesThatAreNotUtf8ComeBackUnchanged)
{
    // The bytes go in as a std::string and stay the path's native bytes, with no decoding on the
    // way back out.
    const std::filesystem::path path(std::string("dir/caf\xE9.jpg"));
    EXPECT_EQ(app::to_utf8(path), "dir/caf\xE9.jpg");
}

} // namespace

TEST(Utf8Text, Utf16UnitsPutCharactersAboveTheBasicPlaneBeforeTheLastBlocks)
{
    EXPECT_EQ(app::to_utf16(L"a\U0001F4F7"), (std::u16string{u'a', char16_t(0xD83D), char16_t(0xDCF7)}));
    EXPECT_EQ(app::to_utf16(L"\uFF41"), std::u16string(1, char16_t(0xFF41)));
    // 0xD83D is below 0xFF41, so UTF-16 order puts U+1F4F7 first although its code point is the
    // larger one.
    EXPECT_LT(app::to_utf16(L"\U0001F4F7"), app::to_utf16(L"\uFF41")) << "code points order them the other way";
    EXPECT_TRUE(app::to_utf16(L"").empty());
}
