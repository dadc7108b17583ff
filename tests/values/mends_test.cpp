// Damaged archives and values that cannot be archived fail loudly: a damaged or oversized
// pixel block, a type name that is not registered, a stored count beyond the bytes left,
// and a value of an unregistered type.

#include "archive_test_support.h"
#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace values_test;

// A version-2 bitmap value with the given stored size and compressed block.
bytes_t bitmap_archive(std::uint32_t size, const bytes_t& block)
{
    return byte_writer{}
        .preamble(0, 0)
        .text("bmp_image")
        .preamble(1, 2)
        .put<std::uint32_t>(0)
        .put<std::int32_t>(1)
        .put<std::int32_t>(1)
        .put<std::int32_t>(0)
        .put<std::int32_t>(0)
        .put<std::uint32_t>(size)
        .put<std::uint64_t>(block.size())
        .raw(block)
        .bytes;
}

// The compressed block of a sample bitmap, as the program writes it.
bytes_t good_block(std::uint32_t& size)
{
    qv::image::bmp_image b;
    b.bits.assign(100, 7);
    size = 100;
    // The saved archive has the layout of bitmap_archive; its block follows the same head.
    return save_value(b).substr(bitmap_archive(0, "").size());
}

struct mend_case {
    const char* label;
    std::function<void()> act;
    const char* message_part;
};

TEST(Mends, EachFaultThrowsInsteadOfPassingSilently)
{
    std::uint32_t size = 0;
    const bytes_t block = good_block(size);
    ASSERT_NO_THROW(load_value(bitmap_archive(size, block))) << "the undamaged block loads";
    bytes_t flipped = block;
    flipped[flipped.size() / 2] ^= 0x55;
    bytes_t cut = block.substr(0, block.size() - 3);

    const mend_case cases[] = {
        {"damaged block", [&] { load_value(bitmap_archive(size, flipped)); }, "Damaged bitmap"},
        {"truncated block", [&] { load_value(bitmap_archive(size, cut)); }, "Damaged bitmap"},
        {"size larger than the block holds", [&] { load_value(bitmap_archive(size + 1, block)); }, "Damaged bitmap"},
        {"size smaller than the block holds", [&] { load_value(bitmap_archive(size - 1, block)); }, "Damaged bitmap"},
        {"block without a size", [&] { load_value(bitmap_archive(0, block)); }, "Damaged bitmap"},
        {"size without a block", [&] { load_value(bitmap_archive(10, "")); }, "Damaged bitmap"},
        {"unknown name", [] { load_value(byte_writer{}.preamble(0, 0).text("quaternion").put(1.0).bytes); },
         "\"quaternion\""},
        {"name differing in case", [] { load_value(byte_writer{}.preamble(0, 0).text("Int").put<int>(1).bytes); },
         "\"Int\""},
        {"unregistered type: signed 64-bit integer", [] { save_value(std::int64_t(1)); }, "long"},
        {"unregistered type: character pointer", [] { save_value("text"); }, "char const*"},
        {"unregistered type inside a map", [] { save_value(qv::parameter_map_t{{"k", 'c'}}); }, "char"},
    };
    for (const mend_case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.act();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

TEST(Mends, OversizedPixelCountIsRefusedBeforeAnyLargeAllocation)
{
    // Eleven stored bytes cannot expand to 4 GiB; nothing near that size may be allocated.
    const bytes_t archive = bitmap_archive(0xFFFFFFF0u, bytes_t(11, 'x'));
    test_support::largest_allocation() = 0;
    EXPECT_THROW(load_value(archive), std::runtime_error);
    EXPECT_LE(test_support::largest_allocation().load(), std::size_t(1) << 20);
}

// The archive of `value` with the first stored count or length after its type name that
// equals `stored` claiming `claimed` instead.
bytes_t with_claimed_count(const std::string& name, const boost::any& value, std::uint64_t stored, std::uint64_t claimed)
{
    bytes_t archive = save_value(value);
    const std::size_t at = archive.find(byte_writer{}.put(stored).bytes, 5 + 8 + name.size());
    if (at == bytes_t::npos)
        throw std::logic_error("no count " + std::to_string(stored) + " in the archive of " + name);
    return archive.replace(at, 8, byte_writer{}.put(claimed).bytes);
}

TEST(Mends, CountsBeyondTheBytesLeftAreRefusedBeforeAnyLargeAllocation)
{
    // A terabyte claimed by eight bytes: refused as a read past the end would be, with
    // nothing near that size asked for.
    constexpr std::uint64_t claimed = std::uint64_t(1) << 40;
    namespace vt = qv::value_type;
    using qv::math::vec3;
    struct count_case {
        const char* label;
        bytes_t archive;
    };
    const count_case cases[] = {
        {"text", with_claimed_count("string", std::string("abcde"), 5, claimed)},
        {"numbers in one block", with_claimed_count("double_vector", vt::double_vector{1.5, 2.5, 3.5}, 3, claimed)},
        {"objects", with_claimed_count("vec3d_vector", vt::vec3d_vector(3, vec3<double>{1, 2, 3}), 3, claimed)},
        {"property values", with_claimed_count("any_vector", vt::any_vector{1, 2, 3}, 3, claimed)},
        {"nested vectors", with_claimed_count("float_vector_vector", vt::float_vector_vector(3), 3, claimed)},
        {"texts", with_claimed_count("string_vector", vt::string_vector{"ab", "cd", "ef"}, 3, claimed)},
        {"text in a vector", with_claimed_count("string_vector", vt::string_vector{"abcde"}, 5, claimed)},
        {"text in a set", with_claimed_count("string_set", vt::string_set{"abcde"}, 5, claimed)},
        {"text in a pair", with_claimed_count("string_float_pair", vt::string_float_pair{"abcde", 1.f}, 5, claimed)},
        {"text in a pair vector",
         with_claimed_count("string_string_pair_vector", vt::string_string_pair_vector{{"x", "abcde"}}, 5, claimed)},
        {"key of a parameter map", with_claimed_count("parameter_map", qv::parameter_map_t{{"abcde", 1}}, 5, claimed)},
        {"compressed pixel bytes", bitmap_archive(100, "").substr(0, bitmap_archive(100, "").size() - 8) +
                                       byte_writer{}.put(claimed).raw("abcdefgh").bytes},
    };
    for (const count_case& c : cases) {
        SCOPED_TRACE(c.label);
        test_support::largest_allocation() = 0;
        try {
            load_value(c.archive);
            ADD_FAILURE() << "no exception";
        } catch (const boost::archive::archive_exception& e) {
            EXPECT_EQ(e.code, boost::archive::archive_exception::input_stream_error) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not an archive exception: " << e.what();
        }
        EXPECT_LE(test_support::largest_allocation().load(), std::size_t(1) << 20);
    }
    // The same loaders still read what the input does hold.
    const vt::string_vector texts{"ab", "cd", "ef"};
    EXPECT_EQ(boost::any_cast<vt::string_vector>(load_value(save_value(texts))), texts);
}

TEST(Mends, UnknownNameStopsReadingBeforeTheValuesAfterIt)
{
    const bytes_t archive = byte_writer{}
                                .preamble(0, 0)
                                .text("mystery")
                                .put<std::int32_t>(3)
                                .text("int")
                                .put<std::int32_t>(4)
                                .bytes;
    std::istringstream in(archive);
    boost::archive::binary_iarchive ia(in, boost::archive::no_header);
    boost::any target = std::int32_t(5);
    EXPECT_THROW(ia >> target, std::runtime_error);
    EXPECT_EQ(boost::any_cast<std::int32_t>(target), 5);
}

TEST(Mends, OverlongTypeNameIsRefusedWithoutReadingIt)
{
    const bytes_t archive = byte_writer{}.preamble(0, 0).put<std::uint64_t>(std::uint64_t(1) << 40).bytes;
    test_support::largest_allocation() = 0;
    EXPECT_THROW(load_value(archive), std::runtime_error);
    EXPECT_LE(test_support::largest_allocation().load(), std::size_t(1) << 20);
}

} // namespace
