// The bitmap's archived form: a zlib-compressed pixel block at version 2, raw bytes at
// versions 0 and 1, and one copy of a bitmap object that is saved twice.

#include "archive_test_support.h"
#include "sample_values.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using namespace values_test;
using qv::image::bmp_image;

// A bitmap value archived by hand at the given class version with raw pixel bytes.
bytes_t raw_bitmap_archive(std::uint32_t version, const bytes_t& pixels)
{
    return byte_writer{}
        .preamble(0, 0)
        .text("bmp_image")
        .preamble(1, version) // tracked class
        .put<std::uint32_t>(0) // object id
        .put<std::int32_t>(2)
        .put<std::int32_t>(1)
        .put<std::int32_t>(7)
        .put<std::int32_t>(-3)
        .put<std::uint64_t>(pixels.size())
        .raw(pixels)
        .bytes;
}

TEST(Bitmap, Version2WritesTheSizeAndAZlibStreamOfThePixels)
{
    const bmp_image b = sample_bitmap();
    const bytes_t data = bytes_after_name(save_value(b), "bmp_image");
    // class information (tracked, version 2), object id 0, width, height, enum_a, enum_b.
    const bytes_t head = byte_writer{}
                             .preamble(1, 2)
                             .put<std::uint32_t>(0)
                             .put<std::int32_t>(3)
                             .put<std::int32_t>(1)
                             .put<std::int32_t>(5)
                             .put<std::int32_t>(-1)
                             .put<std::uint32_t>(9)
                             .bytes;
    ASSERT_GT(data.size(), head.size() + 8);
    EXPECT_EQ(hex(data.substr(0, head.size())), hex(head));
    std::uint64_t block = 0;
    std::memcpy(&block, data.data() + head.size(), 8);
    ASSERT_EQ(data.size(), head.size() + 8 + block);
    std::vector<std::uint8_t> pixels(9);
    uLongf n = pixels.size();
    ASSERT_EQ(uncompress(pixels.data(), &n, reinterpret_cast<const Bytef*>(data.data() + head.size() + 8), block), Z_OK);
    EXPECT_EQ(pixels, b.bits);
}

TEST(Bitmap, NoPixelsGiveSizeZeroAndAnEmptyBlock)
{
    bmp_image b;
    b.width = 4;
    const bytes_t archive = save_value(b);
    const bytes_t data = bytes_after_name(archive, "bmp_image");
    EXPECT_EQ(hex(data.substr(data.size() - 12)), hex(byte_writer{}.put<std::uint32_t>(0).put<std::uint64_t>(0).bytes));
    const auto back = boost::any_cast<bmp_image>(load_value(archive));
    EXPECT_EQ(back, b);
    EXPECT_TRUE(back.bits.empty());
}

TEST(Bitmap, Versions0And1ReadTheRawPixelBytesAlike)
{
    for (const std::uint32_t version : {0u, 1u}) {
        SCOPED_TRACE(version);
        const auto back = boost::any_cast<bmp_image>(load_value(raw_bitmap_archive(version, "\x01\x02\x03")));
        EXPECT_EQ(back.width, 2);
        EXPECT_EQ(back.height, 1);
        EXPECT_EQ(back.enum_a, bmp_image::format_t(7));
        EXPECT_EQ(back.enum_b, bmp_image::format_t(-3));
        EXPECT_EQ(back.bits, (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

TEST(Bitmap, VersionAboveTwoIsRefused)
{
    // Boost 1.81 hands the stored class version to the bitmap unchecked...
    try {
        load_value(raw_bitmap_archive(3, ""));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Obsolete software");
    }
    // ...just as a direct call does.
    std::ostringstream out;
    boost::archive::binary_oarchive archive(out, boost::archive::no_header);
    try {
        bmp_image{}.save(archive, 3);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Obsolete software");
    }
}

// The value saved the given number of times into one archive (the same object each time).
bytes_t save_repeatedly(const boost::any& value, int times)
{
    std::ostringstream out;
    {
        boost::archive::binary_oarchive archive(out, boost::archive::no_header);
        for (int i = 0; i < times; ++i)
            archive << value;
    }
    return out.str();
}

TEST(Bitmap, OneBitmapSavedTwiceIsWrittenOnce)
{
    const boost::any bitmap = sample_bitmap();
    const bytes_t once = save_repeatedly(bitmap, 1);
    const bytes_t twice = save_repeatedly(bitmap, 2);
    // The second value is its name and a reference to object 0.
    EXPECT_EQ(hex(twice), hex(once + byte_writer{}.text("bmp_image").put<std::uint32_t>(0).bytes));
    // Two bitmaps, even equal ones, are two objects.
    const boost::any other = sample_bitmap();
    EXPECT_GT(save_values({bitmap, other}).size(), twice.size() + 20);
}

TEST(Bitmap, ABitmapValueAndABitmapInAPairShareOneClassPreamble)
{
    qv::value_type::vec4f_bmp_image_pair pair{{1, 2, 3, 4}, sample_bitmap()};
    const bytes_t both = save_values({sample_bitmap(), pair});
    const bytes_t pair_alone = save_value(pair);
    // Alone, the pair's bitmap carries the class information (5 bytes) that it shares
    // with the first bitmap when both are in one archive.
    const bytes_t first = save_value(sample_bitmap());
    EXPECT_EQ(both.size(), first.size() + pair_alone.size() - 5 - 5);
    const auto values = load_values(both, 2);
    EXPECT_TRUE(any_equal(values[1], pair));
}

} // namespace
