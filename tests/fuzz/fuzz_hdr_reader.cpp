/*
 * Feeds libFuzzer's bytes to the HDR reader through fuzz_reader's shared body.
 */
#include "fuzz_reader.h"
#include "imaging/hdr_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz_reader<gilext::hdr_reader_dynamic>(data, size);
}
