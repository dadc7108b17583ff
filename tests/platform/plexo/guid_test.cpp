#include "plexo/guid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using plexo::guid_t;

// The bytes follow the digit pairs of the text, with no swapping of the first groups.
const std::array<std::uint8_t, 16> expected_bytes{0x6B, 0xA0, 0x71, 0xDD, 0x4B, 0x87, 0x4A, 0x77,
                                                  0xB9, 0x67, 0x14, 0x99, 0x55, 0xBD, 0xF2, 0x0E};

TEST(Guid, ParsesEveryAcceptedSpellingToTheSameBytes)
{
    const char* spellings[] = {
        "{6BA071DD-4B87-4A77-B967-149955BDF20E}",
        "6BA071DD-4B87-4A77-B967-149955BDF20E",
        "{6ba071dd-4b87-4a77-b967-149955bdf20e}",
        "6ba071dd-4B87-4a77-B967-149955bdF20e",
    };
    for (const char* text : spellings) {
        SCOPED_TRACE(text);
        EXPECT_EQ(plexo::parse_guid(text).bytes, expected_bytes);
        EXPECT_EQ(guid_t::parse(text), plexo::parse_guid(spellings[0]));
    }
}

TEST(Guid, MalformedTextThrowsRuntimeError)
{
    const char* malformed[] = {
        "",
        "{}",
        "{6BA071DD-4B87-4A77-B967-149955BDF20E",   // no closing brace
        "6BA071DD-4B87-4A77-B967-149955BDF20E}",   // no opening brace
        "{6BA071DD-4B87-4A77-B967-149955BDF20}",   // one digit short
        "{6BA071DD-4B87-4A77-B967-149955BDF20E0}", // one digit too many
        "{6BA071DG-4B87-4A77-B967-149955BDF20E}",  // not a hex digit
        "{6BA071DD-4B87-4A77-B967-149955BDF20E}x", // trailing text
        "{6BA071DD+4B87-4A77-B967-149955BDF20E}",  // wrong separator
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_THROW(plexo::parse_guid(text), std::runtime_error);
    }
}

TEST(Guid, TextFormRoundTripsAndIdsCompareAsBytes)
{
    const guid_t a = plexo::parse_guid("{04ef37ff-e69d-4069-bc8b-ddcc37e4465e}");
    EXPECT_EQ(a.str(), "{04EF37FF-E69D-4069-BC8B-DDCC37E4465E}");
    EXPECT_EQ(plexo::parse_guid(a.str()), a);

    guid_t b = a;
    b.bytes[15] ^= 1; // differs in the last byte only
    EXPECT_NE(a, b);
    EXPECT_TRUE(a < b || b < a);
    EXPECT_EQ(guid_t{}, plexo::parse_guid("00000000-0000-0000-0000-000000000000"));
}

} // namespace
