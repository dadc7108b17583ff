/*
 * Tests the lossy UTF-8 decode of app/core/utf8_text.h over a fixed table of cases: valid text
 * comes out unchanged, and each broken part becomes one U+FFFD.
 */
#include "app/core/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct utf8_case_t {
    const char* name;
    std::string bytes;
    std::wstring text;
};

// "\xF4\x90\x80\x80" gives four replacements, since 0x90 may not follow 0xF4, while an unfinished
// valid sequence such as "ok\xF0\x9F\x98" gives only one.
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

} // namespace
