// The bytes of property values: names, wide texts as UTF-8 or as UTF-16 units, the fixed
// widths of long vectors, and the numbers written in place of NaN.

#include "archive_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace values_test;
namespace vt = qv::value_type;

// Writes n with byte_writer as the eight-byte count that comes before vector and text contents.
bytes_t le64(std::uint64_t n) { return byte_writer{}.put(n).bytes; }

TEST(ArchiveBytes, TypeNameIsAnEightByteLittleEndianLengthAndItsBytes)
{
    // hex turns the bytes into spaced pairs, so a mismatch shows which byte differs.
    const bytes_t archive = save_value(std::int32_t(7));
    // boost::any's class information (tracking byte, 32-bit class version 0), then "type".
    EXPECT_EQ(hex(archive), "00 00 00 00 00 03 00 00 00 00 00 00 00 69 6e 74 07 00 00 00");
}

TEST(ArchiveBytes, EmptyValueWritesOnlyTheNameEmpty)
{
    // An empty any writes its class information and the name, with nothing after.
    EXPECT_EQ(save_value(boost::any()), byte_writer{}.preamble(0, 0).text("empty").bytes);
}

TEST(ArchiveBytes, ReadingEmptyOrUnknownLeavesTheTargetAsItWas)
{
    for (const char* name : {"empty", "unknown"}) {
        SCOPED_TRACE(name);
        // no_header matches these hand-built archives, which start straight at the class
        // information.
        const bytes_t archive = byte_writer{}.preamble(0, 0).text(name).bytes;
        std::istringstream in(archive);
        boost::archive::binary_iarchive ia(in, boost::archive::no_header);
        boost::any five = std::int32_t(5);
        // Both names decode to no value, and the target keeps the 5 it held.
        ia >> five;
        EXPECT_EQ(boost::any_cast<std::int32_t>(five), 5);
    }
}

struct wide_case {
    const char* label;
    std::wstring text;
    bytes_t utf8;
};

TEST(ArchiveBytes, WideTextIsWrittenAsStringInUtf8)
{
    // An unpaired surrogate empties the whole text rather than dropping one unit. An embedded NUL
    // cuts the text at that point.
    const wide_case cases[] = {
        {"latin", L"\u00e9", "\xC3\xA9"},
        {"beyond the basic plane", L"a\U0001F600", "a\xF0\x9F\x98\x80"},
        {"unpaired surrogate gives an empty text", std::wstring(L"ab") + wchar_t(0xD800), ""},
        {"embedded NUL ends the text", std::wstring(L"ab\0cd", 5), "ab"},
    };
    for (const wide_case& c : cases) {
        SCOPED_TRACE(c.label);
        const bytes_t archive = save_value(c.text);
        EXPECT_EQ(hex(archive), hex(byte_writer{}.preamble(0, 0).text("string").text(c.utf8).bytes));
        const boost::any back = load_value(archive);
        // A wide text comes back as std::string, so reading does not restore the wide type.
        ASSERT_EQ(back.type(), typeid(std::string));
        EXPECT_EQ(boost::any_cast<std::string>(back), c.utf8);
    }
}

TEST(ArchiveBytes, WideKeysOfStringAnyPairVectorAreUtf16UnitsAndReadBackEqual)
{
    // The key's count of 3 is a count of 16-bit units. Its last two units together encode its one
    // character beyond the basic plane.
    const vt::string_any_pair_vector value{{L"a\U0001F600", boost::any()}};
    const bytes_t archive = save_value(value);
    const std::string name = "string_any_pair_vector";
    const bytes_t expected = byte_writer{}
                                 .preamble(0, 0) // the vector's class information
                                 .put<std::uint64_t>(1)
                                 .put<std::uint32_t>(0) // element class version
                                 .preamble(0, 0)        // the pair's class information
                                 .put<std::uint64_t>(3)
                                 .put<std::uint16_t>(0x0061)
                                 .put<std::uint16_t>(0xD83D)
                                 .put<std::uint16_t>(0xDE00)
                                 .text("empty")
                                 .bytes;
    // bytes_after_name drops everything up to and including the type name, so only the payload is
    // compared.
    EXPECT_EQ(hex(bytes_after_name(archive, name)), hex(expected));
    const boost::any back = load_value(archive);
    // Equality with the original shows the keys are read back as wide strings.
    EXPECT_TRUE(any_equal(back, boost::any(value)));
}

TEST(ArchiveBytes, WstringNameReadsAWideText)
{
    // The program never writes "wstring", but reads it as a wide text of UTF-16 units.
    const bytes_t archive = byte_writer{}
                                .preamble(0, 0)
                                .text("wstring")
                                .put<std::uint64_t>(3)
                                .put<std::uint16_t>(0x00E9)
                                .put<std::uint16_t>(0xD83D)
                                .put<std::uint16_t>(0xDE00)
                                .bytes;
    const boost::any back = load_value(archive);
    // The "wstring" name yields std::wstring, unlike the written "string" name, which yields
    // std::string.
    ASSERT_EQ(back.type(), typeid(std::wstring));
    EXPECT_EQ(boost::any_cast<std::wstring>(back), L"\u00e9\U0001F600");
}

TEST(ArchiveBytes, BothWideMembersOfAPairAreUtf16Units)
{
    // Read under its wide name, as the program never writes it: the second text of each pair
    // is 16-bit units like the first, not the platform's 32-bit wide characters.
    const bytes_t archive = byte_writer{}
                                .preamble(0, 0)
                                .text("wstring_wstring_pair_vector")
                                .preamble(0, 0) // the vector's class information
                                .put<std::uint64_t>(1)
                                .put<std::uint32_t>(0) // element class version
                                .preamble(0, 0)        // the pair's class information
                                .put<std::uint64_t>(1)
                                .put<std::uint16_t>(0x0061)
                                .put<std::uint64_t>(2)
                                .put<std::uint16_t>(0xD83D)
                                .put<std::uint16_t>(0xDE00)
                                .bytes;
    // The second text's count of 2 units decodes to one wide character.
    const boost::any back = load_value(archive);
    ASSERT_EQ(back.type(), typeid(vt::wstring_wstring_pair_vector));
    const auto& pairs = boost::any_cast<const vt::wstring_wstring_pair_vector&>(back);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, L"a");
    EXPECT_EQ(pairs[0].second, L"\U0001F600");
}

TEST(ArchiveBytes, LongVectorElementsAreFourBytes)
{
    // Each element takes four bytes after the eight-byte count, whatever the platform's long
    // width.
    const bytes_t archive = save_value(vt::long_vector{1, -1});
    EXPECT_EQ(hex(bytes_after_name(archive, "long_vector")),
              hex(le64(2) + byte_writer{}.put<std::int32_t>(1).put<std::int32_t>(-1).bytes));
    EXPECT_TRUE(any_equal(load_value(archive), vt::long_vector{1, -1}));
    const bytes_t unsigned_archive = save_value(vt::ulong_vector{4294967295ul});
    EXPECT_EQ(hex(bytes_after_name(unsigned_archive, "ulong_vector")),
              hex(le64(1) + byte_writer{}.put<std::uint32_t>(4294967295u).bytes));
}

TEST(ArchiveBytes, LongVectorElementOutside32BitsThrowsInsteadOfBeingCut)
{
    // Values one past the 32-bit signed or unsigned range make saving throw rather than write a
    // truncated number.
    EXPECT_THROW(save_value(vt::long_vector{1, 2147483648L}), std::out_of_range);
    EXPECT_THROW(save_value(vt::long_vector{-2147483649L}), std::out_of_range);
    EXPECT_THROW(save_value(vt::ulong_vector{4294967296ul}), std::out_of_range);
}

TEST(ArchiveBytes, Vec2iAndVec2fHaveTheSameShape)
{
    const bytes_t i = bytes_after_name(save_value(vt::vec2i{1, 2}), "vec2i");
    const bytes_t f = bytes_after_name(save_value(vt::vec2f{1, 2}), "vec2f");
    // 5 bytes of class information (the tracking byte and the 32-bit version), then two 4-byte
    // components.
    EXPECT_EQ(i.size(), 5u + 8u);
    EXPECT_EQ(f.size(), i.size());
    EXPECT_EQ(i.substr(0, 5), f.substr(0, 5));
}

TEST(ArchiveBytes, CurveKeysCarryTheirElementVersionAndAnEmptyCurveItsScalars)
{
    // With no keys, only the class information, the zero count, the element version and the three
    // scalars are written.
    const bytes_t empty = bytes_after_name(save_value(vt::interpolation_curve_builder_d{}),
                                           "interpolation_curve_builder_d");
    // curve class info, keys vector class info, count 0, item_version 0, weighted, pre, post.
    EXPECT_EQ(hex(empty), hex(byte_writer{}
                                  .preamble(0, 0)
                                  .preamble(0, 0)
                                  .put<std::uint64_t>(0)
                                  .put<std::uint32_t>(0)
                                  .put<std::uint8_t>(0)
                                  .put<std::int32_t>(0)
                                  .put<std::int32_t>(0)
                                  .bytes));
}

TEST(ArchiveBytes, NanNumbersAreWrittenAsZeroButInfinitiesAndNansInVectorsAreKept)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Any NaN, negative or signalling, is written as 0.0 or 0.0f for a single number.
    EXPECT_EQ(bytes_after_name(save_value(-nan), "double"), byte_writer{}.put(0.0).bytes);
    EXPECT_EQ(bytes_after_name(save_value(std::numeric_limits<float>::signaling_NaN()), "float"),
              byte_writer{}.put(0.0f).bytes);
    EXPECT_EQ(bytes_after_name(save_value(-inf), "double"), byte_writer{}.put(-inf).bytes);
    // An infinity keeps its sign both when written and when read back.
    EXPECT_EQ(boost::any_cast<double>(load_value(save_value(-inf))), -inf);

    // A NaN inside a vector is kept, unlike a single NaN number.
    const boost::any back = load_value(save_value(vt::double_vector{1.0, nan}));
    const auto& v = boost::any_cast<const vt::double_vector&>(back);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(std::isnan(v[1]));
}

TEST(ArchiveBytes, BoolByteOtherThanZeroOrOneIsRefused)
{
    // A bool byte of 2 is refused with an archive_exception rather than read as true.
    const bytes_t archive = byte_writer{}.preamble(0, 0).text("bool").put<std::uint8_t>(2).bytes;
    EXPECT_THROW(load_value(archive), boost::archive::archive_exception);
}

TEST(ArchiveBytes, ShortInputRaisesTheArchiveExceptionAndLeavesTheTarget)
{
    bytes_t archive = save_value(vt::double_vector{1, 2, 3});
    // Dropping the last byte cuts the final element short, so reading runs out partway through a
    // value.
    archive.resize(archive.size() - 1);
    std::istringstream in(archive);
    boost::archive::binary_iarchive ia(in, boost::archive::no_header);
    boost::any target = std::int32_t(5);
    EXPECT_THROW(ia >> target, boost::archive::archive_exception);
    // The failed read leaves the old value 5 in place.
    EXPECT_EQ(boost::any_cast<std::int32_t>(target), 5);
}

TEST(ArchiveBytes, ClassVersionAboveTheRegisteredOneIsRefused)
{
    // A vec3f and a boost::any stored by a newer program at class version 1.
    const bytes_t newer_vector = byte_writer{}
                                     .preamble(0, 0)
                                     .text("vec3f")
                                     .preamble(0, 1)
                                     .put(1.0f)
                                     .put(2.0f)
                                     .put(3.0f)
                                     .bytes;
    // In newer_vector only the vec3f's class information carries version 1. In newer_any it is the
    // any's own.
    const bytes_t newer_any = byte_writer{}.preamble(0, 1).text("int").put<std::int32_t>(1).bytes;
    for (const bytes_t& archive : {newer_vector, newer_any}) {
        try {
            load_value(archive);
            // ADD_FAILURE does not return, so the loop still checks the second archive.
            ADD_FAILURE() << "no exception";
        } catch (const boost::archive::archive_exception& e) {
            // Both archives fail with unsupported_class_version, whereas the archives elsewhere in
            // this file, which use version 0, load.
            EXPECT_EQ(e.code, boost::archive::archive_exception::unsupported_class_version);
        }
    }
}

} // namespace
