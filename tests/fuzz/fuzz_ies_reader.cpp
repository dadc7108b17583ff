#include "imaging/ies_profile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The profile parser and the sampler (at a small map size, which walks the same code as
// the reader's 512 x 256 map many times faster).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gilext::ies_profile profile;
    if (!gilext::parse_ies_profile(std::string(reinterpret_cast<const char*>(data), size), profile))
        return 0;
    std::vector<float> map(64 * 32 * 4);
    gilext::sample_ies_profile(profile, map.data(), 64, 32, 4);
    return 0;
}
