// Arbitrary bytes as an archive of property values (without Boost's header): every rejection
// must be an exception, and the sanitizers must stay quiet. No allocation cap of its own:
// the loaders check every stored count against the bytes left before they allocate, so an
// input that asks for more than it holds is an exception, not an allocation; libFuzzer's
// malloc limit reports any that gets through.

#include "values/property_value_archive.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <ios>
#include <streambuf>

namespace {

// The input bytes as a read-only stream buffer, without a copy; it seeks as the file and
// string streams that real callers read from do.
struct memory_buffer : std::streambuf {
    memory_buffer(const std::uint8_t* data, std::size_t size)
    {
        char* begin = reinterpret_cast<char*>(const_cast<std::uint8_t*>(data));
        setg(begin, begin, begin + size);
    }
    bool at_end() const { return gptr() == egptr(); }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        const off_type base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
        const off_type target = base + offset;
        if (target < 0 || target > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    memory_buffer buffer(data, size);
    try {
        boost::archive::binary_iarchive archive(buffer, boost::archive::no_header);
        // The tests' archives hold several values one after the other.
        for (int i = 0; i < 64 && !buffer.at_end(); ++i) {
            boost::any value;
            archive >> value;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
