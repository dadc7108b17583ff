/*
 * Builds the values and the records the map stream tests feed to the reader. every_type_map gives
 * one map holding a value of each written type, including a nested map used both alone and inside
 * a vector. framed wraps any data in the record layout: the magic "PXAM", a two-byte version, two
 * reserved zero bytes, an eight-byte data length, the data, then a four-byte CRC-32, with every
 * number least significant byte first.
 */
#pragma once

// Property maps and byte helpers shared by the map stream tests.

#include "plexo/any_map.h"
#include "plexo/guid.h"

#include <boost/crc.hpp>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace plexo_test {

using plexo::any_map;
using plexo::ustring;

// One value of every type the framework writes itself, with the awkward ones: NaN,
// negative zero, extremes, empty containers, NUL bytes in texts, nested maps.
inline any_map every_type_map()
{
    const double nan_d = std::numeric_limits<double>::quiet_NaN();
    // Shared by "map" and "v map", so a nested map and an empty value appear at more than one
    // depth.
    any_map inner{{"depth", 2}, {"leaf", any_map{{"x", 0.5f}}}, {"none", boost::any()}};
    return any_map{
        {"bool", true},
        {"bool false", false},
        {"schar", static_cast<signed char>(-128)},
        {"uchar", static_cast<unsigned char>(255)},
        {"short", static_cast<short>(-32768)},
        {"ushort", static_cast<unsigned short>(65535)},
        {"int", std::numeric_limits<int>::min()},
        {"uint", 0xDEADBEEFu},
        {"long", std::numeric_limits<long>::min()},
        {"ulong", std::numeric_limits<unsigned long>::max()},
        {"llong", -1234567890123LL},
        {"ullong", 0x0123456789ABCDEFULL},
        {"float", 3.25f},
        {"float -0", -0.0f},
        {"float nan", std::numeric_limits<float>::quiet_NaN()},
        {"double", 1e-300},
        {"double inf", -std::numeric_limits<double>::infinity()},
        {"double nan", -nan_d},
        {"string", std::string("gi renderer")},
        {"string nul", std::string("a\0b", 3)},
        {"string empty", std::string()},
        {"ustring", ustring("studio renderer")},
        {"ustring empty", ustring()},
        {"guid", plexo::parse_guid("{6BA071DD-4B87-4A77-B967-149955BDF20E}")},
        {"map", inner},
        {"map empty", any_map{}},
        {"empty value", boost::any()},
        {"v bool", std::vector<bool>{true, false, true}},
        {"v schar", std::vector<signed char>{-1, 0, 1}},
        {"v bytes", std::vector<std::uint8_t>{0, 1, 0x80, 0xFF}},
        {"v bytes empty", std::vector<std::uint8_t>{}},
        {"v short", std::vector<short>{-2, 2}},
        {"v ushort", std::vector<unsigned short>{7}},
        {"v int", std::vector<int>{1, -2, 3}},
        {"v uint", std::vector<unsigned>{4000000000u}},
        {"v long", std::vector<long>{-5, 5}},
        {"v ulong", std::vector<unsigned long>{6}},
        {"v llong", std::vector<long long>{-7}},
        {"v ullong", std::vector<unsigned long long>{8, 9}},
        {"v float", std::vector<float>{1.5f, -0.0f, std::numeric_limits<float>::infinity()}},
        {"v double", std::vector<double>{nan_d, 2.5}},
        {"v string", std::vector<std::string>{"", "a", "bc"}},
        {"v ustring", std::vector<ustring>{"x", ""}},
        {"v map", std::vector<any_map>{{}, inner}},
        {"v any", std::vector<boost::any>{1, std::string("s"), boost::any(),
                                          std::vector<boost::any>{ustring("camera"), ustring("main")}}},
    };
}

// The record framing around raw map data: for hand-made (damaged) data behind a valid
// checksum.
inline std::string framed(const std::string& data, std::uint16_t version = 1)
{
    std::string out = "PXAM";
    // Appends the n low bytes of v, least significant first: version 1 with n = 2 gives 01 00.
    const auto put = [&out](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(version, 2);
    put(0, 2);
    // The length counts the data only, not the 16 header bytes or the checksum.
    put(data.size(), 8);
    out += data;
    // The CRC covers the data alone, so damage to the header is caught only by the reader's own
    // field checks.
    boost::crc_32_type crc;
    crc.process_bytes(data.data(), data.size());
    put(crc.checksum(), 4);
    return out;
}

} // namespace plexo_test
