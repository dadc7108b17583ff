// Damaged, truncated and hostile property-map records must fail with
// std::runtime_error: never a crash, another exception type or a huge allocation.

#include "plexo/any_map_io.h"

#include "platform/plexo/sample_maps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using plexo::any_map;
using plexo_test::framed;

// Encodes v as four bytes, least significant first, matching the little-endian counts and lengths
// the reader expects; u32(0x01020304) yields the bytes 04 03 02 01.
std::string u32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// A length-prefixed key or text: str("k") is the five bytes 01 00 00 00 'k'.
std::string str(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + s; }
std::string code(int c) { return std::string(1, static_cast<char>(c)); }
// A one-entry map {"k": <value bytes>}.
std::string one_entry(const std::string& value) { return u32(1) + str("k") + value; }

// The message of the std::runtime_error that reading `bytes` throws; empty (and a test
// failure) when reading succeeds or throws anything else.
std::string read_error(const std::string& bytes)
{
    std::istringstream in(bytes);
    any_map map;
    // std::runtime_error is caught before std::exception because it derives from it; in the other
    // order every rejection would be reported as the wrong type.
    try {
        plexo::read(in, map);
    } catch (const std::runtime_error& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception type: " << e.what();
        return {};
    }
    // Reached only when read returned normally, so the damaged bytes decoded into a map.
    ADD_FAILURE() << "a damaged record was accepted";
    return {};
}

// A complete record as the library itself writes it, so header, data and trailing checksum are all
// genuine and any change below is the only damage.
std::string sample_record()
{
    std::ostringstream out;
    plexo::write(out, plexo_test::every_type_map());
    return out.str();
}

TEST(AnyMapStreamDamage, TruncationAtEveryOffsetIsRejected)
{
    const std::string record = sample_record();
    // Every proper prefix from the empty string up to one byte short; the full record is left out
    // because it must decode.
    for (std::size_t n = 0; n < record.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(read_error(record.substr(0, n)).empty());
    }
}

TEST(AnyMapStreamDamage, EveryChangedByteIsRejected)
{
    const std::string record = sample_record();
    // 0x01 flips the lowest bit, 0x80 the highest and 0xFF all eight, so each byte of header, data
    // and checksum is changed in three ways.
    for (const int mask : {0x01, 0x80, 0xFF}) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "byte " << i << " xor " << mask);
            std::string damaged = record;
            damaged[i] = static_cast<char>(damaged[i] ^ mask);
            EXPECT_FALSE(read_error(damaged).empty());
        }
    }
}

// Every record here goes through framed, so the checksum matches and only the decoder's own checks
// can refuse the data.
TEST(AnyMapStreamDamage, HostileDataBehindAValidChecksumIsRejected)
{
    std::string deep; // 200000 nested one-element vectors of any: far beyond any stack
    // Each level adds five bytes, a code byte and a count of 1, so the data is about 1,000,000
    // bytes before the final code byte.
    for (int i = 0; i < 200000; ++i)
        deep += code(34) + u32(1);
    deep += code(0);

    // message_part is searched for as a substring, so the full error text may add detail around
    // it.
    struct case_t {
        const char* what;
        std::string record;
        const char* message_part;
    };
    // The expected numbers are the declared values in decimal: 0xFFFFFFF0 is 4294967280 (with only
    // the three bytes "pad" behind it), 0x7FFFFFFF is 2147483647 and 0x20000000 is 536870912.
    const case_t cases[] = {
        {"empty data", framed(""), "needs 4 bytes"},
        {"huge map count", framed(u32(0xFFFFFFFF)), "count of 4294967295"},
        {"huge key length", framed(u32(1) + u32(0xFFFFFFF0) + "pad"), "needs 4294967280 bytes"},
        {"huge string length", framed(one_entry(code(14) + u32(0x7FFFFFFF))), "needs 2147483647 bytes"},
        {"huge double vector", framed(one_entry(code(30) + u32(0x20000000))), "count of 536870912"},
        {"huge vector of any", framed(one_entry(code(34) + u32(0xFFFFFFFF))), "count of"},
        {"huge vector of maps", framed(one_entry(code(33) + u32(0xFFFFFFFF))), "count of"},
        {"huge nested map count", framed(one_entry(code(17) + u32(0x40000000))), "count of"},
        {"unknown type code", framed(one_entry(code(200))), "unknown type code 200"},
        {"bool holding 2", framed(one_entry(code(1) + code(2))), "bool holds 2"},
        {"bool vector element 7", framed(one_entry(code(18) + u32(1) + code(7))), "bool holds 7"},
        {"keys out of order", framed(u32(2) + str("b") + code(0) + str("a") + code(0)), "out of order"},
        {"repeated key", framed(u32(2) + str("a") + code(0) + str("a") + code(0)), "out of order or repeated"},
        {"unregistered tag", framed(one_entry(code(255) + str("no.such.type") + u32(0))), "\"no.such.type\""},
        {"bytes after the map", framed(u32(0) + "x"), "1 bytes follow the map"},
        {"nesting without end", framed(one_entry(deep)), "levels deep"},
        {"newer format version", framed(u32(0), 2), "format version 2"},
        {"format version 0", framed(u32(0), 0), "format version 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that decodes or throws another type already failed inside read_error; the empty
        // message then also fails the find, and printing it shows what was thrown.
        const std::string message = read_error(c.record);
        EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    }
}

TEST(AnyMapStreamDamage, HeaderFieldsAreChecked)
{
    // Byte 0 starts the four-byte magic, so changing it makes the record foreign.
    std::string foreign = framed(u32(0));
    foreign[0] = 'Q';
    EXPECT_NE(read_error(foreign).find("not a property-map record"), std::string::npos);

    std::string reserved = framed(u32(0));
    // Offsets 6 and 7 hold the two-byte reserved field that framed writes as zero; this sets its
    // high byte.
    reserved[7] = 1;
    EXPECT_NE(read_error(reserved).find("reserved"), std::string::npos);

    // A declared length beyond the limit is refused at once; one below it but far
    // beyond the stream fails at the stream's end without reserving the declared size.
    const auto with_length = [](std::uint64_t n) {
        // Overwrites offsets 8 to 15, the eight-byte data length, leaving the four data bytes and
        // the checksum as they were, so the record stays 24 bytes long.
        std::string r = framed(u32(0));
        for (int i = 0; i < 8; ++i)
            r[8 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return r;
    };
    // 1 << 40 is 1 TiB, above the 16 GiB (1 << 34) limit; 15 << 30 is 15 GiB, under the limit, yet
    // only eight bytes follow the header.
    EXPECT_NE(read_error(with_length(std::uint64_t(1) << 40)).find("exceeds the 16 GiB limit"), std::string::npos);
    EXPECT_NE(read_error(with_length(std::uint64_t(15) << 30)).find("ends inside the data"), std::string::npos);
}

TEST(AnyMapStreamDamage, RandomlyChangedDataDecodesOrFailsCleanly)
{
    const std::string record = sample_record();
    // Drops the 16 header bytes and the 4 checksum bytes; reframing the changed data below gives
    // it a valid checksum, so the damage reaches the decoder.
    const std::string data = record.substr(16, record.size() - 20);
    // A fixed seed makes every run change the same bytes, so a failing round can be repeated.
    std::mt19937 rng(20261213);
    int rejected = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string d = data;
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes; ++i)
            d[rng() % d.size()] = static_cast<char>(rng());
        std::istringstream in(framed(d));
        any_map map;
        try {
            plexo::read(in, map);
        } catch (const std::runtime_error&) {
            ++rejected;
        } catch (const std::exception& e) {
            FAIL() << "round " << round << ": wrong exception type: " << e.what();
        }
    }
    // Over a third of the 3000 rounds must be rejected.
    EXPECT_GT(rejected, 1000) << "most random changes break the structure";
}

} // namespace
