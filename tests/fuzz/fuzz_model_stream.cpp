// The importer stream as the program reads it from the importer program: any bytes must end
// in a complete model or a stream_error, never a crash, an overrun or an allocation beyond
// what the bytes justify. The input is fed in two pieces (split at a point its first byte
// picks) so that records broken across reads are covered too.

#include "model_io/stream_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    try {
        model_io::stream_reader reader;
        reader.feed(data, split);
        reader.feed(data + split, size - split);
        if (reader.complete())
            (void)reader.take_model();
    } catch (const model_io::stream_error&) {
    }
    return 0;
}
