/*
 * Tests parse_version and format_version, which keep three version fields one byte each, the first
 * field in the highest of the low three bytes: 4.13.0 becomes 0x40D00. Parsing tolerates
 * whitespace around and inside the text, leading zeros, and '-' or '/' as separators, and returns
 * 0 for anything else. Formatting reads only the low three bytes.
 */
#include "app/update/version_number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VersionNumber, ParsesVersionTexts)
{
    struct version_case {
        std::string text;
        unsigned int version;
    };
    // 0 is both the result for "0.0.0" and the result for every rejected text, so the two cannot
    // be told apart by the value.
    const version_case cases[] = {
        {"4.13.0", 0x40D00},
        {" 4 . 13 . 0 ", 0x40D00},
        {"\t4.13.0\r\n", 0x40D00},
        {"4.13.0\n", 0x40D00},
        {"4-13-0", 0x40D00},
        {"4/13/0", 0x40D00},
        {"004.013.000", 0x40D00},
        {"255.255.255", 0xFFFFFF},
        {"1.2.3", 0x010203},
        {"0.0.0", 0},
        // Not versions.
        {"4.13", 0},
        {"4.13.0.1", 0},
        {"4..0", 0},
        {"4.13.0-beta", 0},
        {"4.x.0", 0},
        {"R4.13.0", 0},
        {"", 0},
        {"   ", 0},
        {"+4.13.0", 0},
        {"4.-13.0", 0},
        {"4.13.0.", 0},
        // A field holds at most 255; a larger number would spill into the field to its left.
        {"4.256.0", 0},
        {"4.13.256", 0},
        {"256.0.0", 0},
        {"65536.0.0", 0},
        {"4.13.4294967296", 0},
        {"0000000000000000004.13.0", 0x40D00},
    };
    for (const version_case& c : cases)
        EXPECT_EQ(app::parse_version(c.text), c.version) << '"' << c.text << '"';
}

TEST(VersionNumber, FormatsTheLowThreeFields)
{
    struct format_case {
        int version;
        const char* text;
    };
    // The top byte is dropped, so -1 formats as 255.255.255 and 0x01020304 as 2.3.4.
    const format_case cases[] = {
        {0x40D00, "4.13.0"},
        {0, "0.0.0"},
        {-1, "255.255.255"},
        {0x01020304, "2.3.4"},
        {0xFFFFFF, "255.255.255"},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(app::format_version(c.version), c.text) << c.version;
}

TEST(VersionNumber, FormattedVersionsParseBack)
{
    for (const int version : {0x000001, 0x010000, 0x0A0B0C, 0x40D00, 0xFFFFFF, 0x7F807F})
        EXPECT_EQ(app::parse_version(app::format_version(version)), static_cast<unsigned int>(version)) << version;
}

} // namespace
