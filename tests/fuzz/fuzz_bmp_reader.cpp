/*
 * Feeds libFuzzer's bytes to the BMP reader through fuzz_reader's shared body.
 */
#include "fuzz_reader.h"
#include "imaging/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz_reader<gilext::bmp_reader_dynamic>(data, size);
}
