/*
 * Feeds libFuzzer's bytes to the JPEG reader through fuzz_reader's shared body.
 */
#include "fuzz_reader.h"
#include "imaging/jpeg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz_reader<gilext::jpeg_reader_dynamic>(data, size);
}
