/*
 * Frames a property map as one checked record and moves it through a byte sink or source.
 * write_record encodes the whole map first, so the length and CRC are known before any byte
 * leaves. read_record checks the header, length, data and checksum in turn, and decodes only after
 * all of them pass. The public pairs differ only in the lambdas that adapt std streams or a
 * serializer to sink_t and source_t.
 */
#include "plexo/any_map_io.h"

#include "plexo/limits.h"
#include "plexo/value_reader.h"
#include "plexo/value_writer.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>

namespace plexo {
namespace {

constexpr std::array<std::uint8_t, 4> magic{'P', 'X', 'A', 'M'};
constexpr std::uint16_t format_version = 1;
// Four magic bytes, two version bytes, two reserved bytes and the eight-byte length give 4 + 2 + 2
// + 8 = 16.
constexpr std::size_t header_size = 16;
// The most that the data buffer grows in one step while reading: 1 MiB.
constexpr std::size_t read_step = std::size_t(1) << 20;

using sink_t = std::function<void(const void*, std::size_t)>;
// Returns the bytes it read; fewer than asked only at the end of the source.
using source_t = std::function<std::size_t(void*, std::size_t)>;

std::uint32_t crc_of(const std::vector<std::uint8_t>& data)
{
    boost::crc_32_type crc;
    crc.process_bytes(data.data(), data.size());
    return crc.checksum();
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("invalid any_map stream: " + what); }

void write_record(const any_map& map, const sink_t& sink)
{
    value_writer_t data;
    data.put_map(map);
    // The limit can be checked only after encoding, once the size is known. Nothing has reached
    // the sink yet, so a rejected map writes no bytes.
    if (data.bytes().size() > detail::max_map_record)
        throw std::runtime_error("cannot write a map of " + std::to_string(data.bytes().size()) +
                                 " bytes: the limit is 16 GiB");
    value_writer_t header;
    header.put_bytes(magic.data(), magic.size());
    header.put(format_version);
    header.put(std::uint16_t(0));
    header.put(static_cast<std::uint64_t>(data.bytes().size()));
    value_writer_t trailer;
    trailer.put(crc_of(data.bytes()));

    sink(header.bytes().data(), header.bytes().size());
    sink(data.bytes().data(), data.bytes().size());
    sink(trailer.bytes().data(), trailer.bytes().size());
}

// Loops because a source may return short counts. A zero return is taken as the end of the source,
// and the short total goes back for the caller to reject.
std::size_t read_fully(const source_t& source, void* data, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const std::size_t n = source(static_cast<std::uint8_t*>(data) + got, size - got);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

any_map read_record(const source_t& source)
{
    std::array<std::uint8_t, header_size> header;
    if (read_fully(source, header.data(), header.size()) != header.size())
        fail("the stream ends inside the header");
    if (!std::equal(magic.begin(), magic.end(), header.begin()))
        fail("not a property-map record");
    // The 12 bytes after the magic hold the version, the reserved field and the length: 2 + 2 + 8.
    value_reader_t h(std::span<const std::uint8_t>(header).subspan(magic.size()));
    const auto version = h.get<std::uint16_t>();
    // Version 0 and any version newer than format_version are rejected.
    if (version == 0 || version > format_version)
        fail("format version " + std::to_string(version) + " is not supported");
    if (h.get<std::uint16_t>() != 0)
        fail("reserved header bits are set");
    const auto size = h.get<std::uint64_t>();
    if (size > detail::max_map_record)
        fail("a map of " + std::to_string(size) + " bytes exceeds the 16 GiB limit");

    // Grow with what really arrives: a false length runs into the end of the stream
    // long before it could exhaust memory.
    std::vector<std::uint8_t> data;
    while (data.size() < size) {
        const std::size_t have = data.size();
        // Each pass adds at most read_step bytes and fills them before growing again. A declared
        // size of 2.5 MiB grows by 1 MiB, 1 MiB, then 0.5 MiB.
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(size - have, read_step));
        data.resize(have + step);
        if (read_fully(source, data.data() + have, step) != step)
            fail("the stream ends inside the data");
    }
    std::array<std::uint8_t, 4> trailer;
    if (read_fully(source, trailer.data(), trailer.size()) != trailer.size())
        fail("the stream ends before the checksum");
    // The checksum is compared before decoding, so get_map never runs over damaged bytes.
    if (value_reader_t(trailer).get<std::uint32_t>() != crc_of(data))
        fail("checksum mismatch");

    value_reader_t reader(data);
    any_map map = reader.get_map();
    // Bytes left over inside the declared data mean the length and the encoded map disagree, so
    // the record is rejected.
    if (reader.remaining() != 0)
        fail(std::to_string(reader.remaining()) + " bytes follow the map");
    return map;
}

iptr<i_serializer_t> checked(const iptr<i_serializer_t>& serializer)
{
    if (!serializer)
        throw std::runtime_error("null serializer");
    return serializer;
}

} // namespace

void write(std::ostream& out, const any_map& map)
{
    write_record(map, [&out](const void* data, std::size_t size) {
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // A stream failure throws at once, so write_record stops before its next sink call.
        if (!out)
            throw std::runtime_error("writing a property map failed: the stream reports an error");
    });
}

void read(std::istream& in, any_map& map)
{
    // Only the returned map is assigned, so `map` stays unchanged when read_record throws.
    map = read_record([&in](void* data, std::size_t size) -> std::size_t {
        in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
        if (in.bad())
            throw std::runtime_error("reading a property map failed: the stream reports an error");
        // A short read at the end of the file sets eof and fail, which are not errors here: the
        // next call returns zero and read_fully stops.
        return static_cast<std::size_t>(in.gcount());
    });
}

void serialize(const any_map& map, const iptr<i_serializer_t>& serializer)
{
    const auto s = checked(serializer);
    write_record(map, [&s](const void* data, std::size_t size) { s->write(data, size); });
}

void deserialize(any_map& map, const iptr<i_serializer_t>& serializer)
{
    const auto s = checked(serializer);
    // The lambda reports the full size, relying on s->read to fill the whole request or throw, as
    // basic_serializer's reader does.
    map = read_record([&s](void* data, std::size_t size) {
        s->read(data, size);
        return size;
    });
}

} // namespace plexo
