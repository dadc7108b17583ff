// Arbitrary bytes as a material file: every rejection must be an exception, and the
// sanitizers must stay quiet. The bytes are read as the file /library/Materials/in.lxm
// with one base folder, so texture paths take every branch of the rewriting.

#include "app/library/material_file.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <istream>
#include <streambuf>

namespace {

// The input bytes as a read-only stream buffer, without a copy.
struct memory_buffer : std::streambuf {
    memory_buffer(const std::uint8_t* data, std::size_t size)
    {
        char* begin = reinterpret_cast<char*>(const_cast<std::uint8_t*>(data));
        setg(begin, begin, begin + size);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    memory_buffer buffer(data, size);
    std::istream in(&buffer);
    plexo::any_map material;
    try {
        app::read_material(in, "/library/Materials/in.lxm", {"/library"}, material);
    } catch (const std::exception&) {
    }
    return 0;
}
