/*
 * Tests plexo::write and plexo::read, which store an any_map as one self-contained record, and
 * serialize and deserialize, which carry the same records through a plexo serializer. A round trip
 * of a map holding every supported value type must keep keys, held types and values, and must
 * write identical bytes a second time. A golden record pins the byte layout. Other tests cover
 * reading one record from a shared stream, unregistered types, failed streams, the nesting limit,
 * and a failed read leaving its target map untouched.
 */
#include "plexo/any_compare.h"
#include "plexo/any_map_io.h"
#include "plexo/basic_istream.h"
#include "plexo/basic_ostream.h"
#include "plexo/basic_serializer.h"
#include "plexo/limits.h"

#include "platform/plexo/sample_maps.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using plexo::any_map;
using plexo::iptr;
using plexo::ustring;
using plexo_test::every_type_map;

std::string written(const any_map& map)
{
    std::ostringstream out;
    plexo::write(out, map);
    return out.str();
}

any_map read_back(const std::string& bytes)
{
    std::istringstream in(bytes);
    any_map map;
    plexo::read(in, map);
    return map;
}

// Same keys, the same held type under each key and equivalent values; the byte-exact
// part (NaN payloads, signs of zero) is left to comparing second writes.
void expect_same_map(const any_map& got, const any_map& want)
{
    // Entries are paired by position and their keys are asserted equal, so both maps must iterate
    // in the same order.
    ASSERT_EQ(got.size(), want.size());
    for (auto g = got.begin(), w = want.begin(); g != got.end(); ++g, ++w) {
        SCOPED_TRACE(w->first.string());
        ASSERT_EQ(g->first, w->first);
        ASSERT_TRUE(g->second.type() == w->second.type()) << g->second.type().name();
        EXPECT_FALSE(plexo::any_compare(g->second, w->second) || plexo::any_compare(w->second, g->second));
    }
}

TEST(AnyMapStream, WriteReadKeepsEveryValueTypeAndWritesTheSameBytesAgain)
{
    const any_map original = every_type_map();
    const std::string first = written(original);
    const any_map copy = read_back(first);
    expect_same_map(copy, original);
    EXPECT_EQ(written(copy), first) << "a second write must be byte-identical";

    // Spot checks of values that equivalence alone would not pin down.
    EXPECT_EQ(boost::any_cast<std::string>(copy.at("string nul")), std::string("a\0b", 3));
    EXPECT_TRUE(std::signbit(boost::any_cast<float>(copy.at("float -0"))));
    EXPECT_TRUE(std::isnan(boost::any_cast<double>(copy.at("double nan"))));
    EXPECT_TRUE(copy.at("empty value").empty());
    // Element 3 of the "v any" vector is itself a vector of any, and its element 1 must still hold
    // a ustring rather than another string type.
    const auto& path = boost::any_cast<const std::vector<boost::any>&>(copy.at("v any")).at(3);
    EXPECT_EQ(boost::any_cast<const std::vector<boost::any>&>(path).at(1).type(), typeid(ustring));
}

TEST(AnyMapStream, SerializeDeserializeKeepsEveryValueTypeThroughASerializer)
{
    const any_map original = every_type_map();
    // The writer and output stream are released at the end of this block, before the buffer is
    // compared.
    auto file = boost::make_shared<std::stringstream>();
    {
        iptr<plexo::i_ostream_t> out;
        ASSERT_TRUE(plexo::basic_ostream_t::create({}, file, plexo::iid_ostream, out.out()));
        iptr<plexo::i_serializer_t> writer;
        ASSERT_TRUE(plexo::basic_serializer_t::create_writer({}, out, 1, plexo::iid_serializer, writer.out()));
        plexo::serialize(original, writer);
        plexo::serialize(any_map{{"second", 2}}, writer);
    }
    EXPECT_EQ(file->str(), written(original) + written(any_map{{"second", 2}}))
        << "a serialized map is the same record that write makes";

    iptr<plexo::i_istream_t> in;
    ASSERT_TRUE(plexo::basic_istream_t::create({}, file, plexo::iid_istream, in.out()));
    iptr<plexo::i_serializer_t> reader;
    ASSERT_TRUE(plexo::basic_serializer_t::create_reader({}, in, {}, 1, plexo::iid_serializer, reader.out()));
    // copy starts with a "stale" entry and expect_same_map asserts equal sizes, so deserialize
    // must replace the map's contents, not merge into them.
    any_map copy{{"stale", 1}};
    plexo::deserialize(copy, reader);
    expect_same_map(copy, original);
    EXPECT_EQ(written(copy), written(original));
    any_map second;
    plexo::deserialize(second, reader);
    EXPECT_EQ(boost::any_cast<int>(second.at("second")), 2);
    EXPECT_THROW(plexo::deserialize(second, reader), std::runtime_error) << "nothing left";
    EXPECT_THROW(plexo::serialize(original, nullptr), std::runtime_error);
}

TEST(AnyMapStream, RecordFormatIsPinnedLittleEndianWithChecksum)
{
    // {"a": int 1, "b": ustring "x"}: magic, version 1, reserved 0, data length 25, the
    // data (count, then key length, key, type code, value), CRC-32 of the data.
    const std::string golden("PXAM\x01\x00\x00\x00\x19\x00\x00\x00\x00\x00\x00\x00"
                             "\x02\x00\x00\x00"
                             "\x01\x00\x00\x00" "a" "\x06" "\x01\x00\x00\x00"
                             "\x01\x00\x00\x00" "b" "\x0f" "\x01\x00\x00\x00" "x"
                             "\x6a\x65\x15\xb7",
                             45);
    const any_map map{{"a", 1}, {"b", ustring("x")}};
    EXPECT_EQ(written(map), golden);
    const any_map back = read_back(golden);
    EXPECT_EQ(boost::any_cast<int>(back.at("a")), 1);
    EXPECT_EQ(boost::any_cast<ustring>(back.at("b")), ustring("x"));
}

TEST(AnyMapStream, ReadTakesExactlyOneRecordFromTheCurrentPosition)
{
    std::stringstream s;
    s << "head";
    plexo::write(s, any_map{{"n", 1}});
    plexo::write(s, any_map{});
    s << "tail";

    // Reading "head" by hand leaves the stream at the first record. Each read must then stop
    // exactly at its record's end, or b would not be empty and rest would not be "tail".
    std::string head(4, ' ');
    s.read(head.data(), 4);
    any_map a, b;
    plexo::read(s, a);
    plexo::read(s, b);
    EXPECT_EQ(boost::any_cast<int>(a.at("n")), 1);
    EXPECT_TRUE(b.empty());
    std::string rest;
    s >> rest;
    EXPECT_EQ(rest, "tail");
}

struct not_registered_t {};

TEST(AnyMapStream, WritingAnUnknownTypeNamesTypeAndKeyAndWritesNothing)
{
    std::ostringstream out;
    // The bad value sits one map down, under "bad" inside "outer", so the message must name both
    // keys as well as the type.
    const any_map map{{"fine", 1}, {"outer", any_map{{"bad", not_registered_t{}}}}};
    try {
        plexo::write(out, map);
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("not_registered_t"), std::string::npos) << what;
        EXPECT_NE(what.find("\"bad\""), std::string::npos) << what;
        EXPECT_NE(what.find("\"outer\""), std::string::npos) << what;
    }
    EXPECT_TRUE(out.str().empty()) << "a failed write leaves no partial record";
    // any stores the literal as a const char*, which has no registered type, so this write throws
    // too.
    EXPECT_THROW(written(any_map{{"p", "a C string is a pointer"}}), std::runtime_error);
}

TEST(AnyMapStream, WritingToAFailedStreamThrows)
{
    std::ofstream closed; // never opened
    EXPECT_THROW(plexo::write(closed, any_map{{"k", 1}}), std::runtime_error);
}

// nested(0) is {"leaf": 1}, and each pass wraps the previous map under "m", so nested(2) is {"m":
// {"m": {"leaf": 1}}}.
any_map nested(int levels)
{
    any_map m{{"leaf", 1}};
    for (int i = 0; i < levels; ++i)
        m = any_map{{"m", m}};
    return m;
}

TEST(AnyMapStream, NestingIsLimitedAlikeOnBothSides)
{
    // The top map's values sit at level 1, so `levels` nested maps put the leaf at
    // level levels + 1.
    const int deepest = plexo::detail::max_value_depth - 1;
    // With max_value_depth - 1 levels the leaf sits exactly at max_value_depth and must write and
    // read back unchanged; one more level must make the write throw.
    const any_map ok = nested(deepest);
    EXPECT_EQ(written(read_back(written(ok))), written(ok));
    EXPECT_THROW(written(nested(deepest + 1)), std::runtime_error);
}

TEST(AnyMapStream, FailedReadLeavesTheMapAsItWas)
{
    any_map map{{"keep", 1}};
    std::istringstream empty;
    EXPECT_THROW(plexo::read(empty, map), std::runtime_error);
    std::ifstream missing("/nonexistent/settings.bin", std::ios::binary);
    EXPECT_THROW(plexo::read(missing, map), std::runtime_error);
    std::string damaged = written(every_type_map());
    // Dropping the last byte cuts into the trailing 4-byte checksum, leaving the record
    // incomplete.
    damaged.resize(damaged.size() - 1);
    std::istringstream in(damaged);
    EXPECT_THROW(plexo::read(in, map), std::runtime_error);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(boost::any_cast<int>(map.at("keep")), 1);
}

} // namespace
