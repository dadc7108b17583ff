// Arbitrary bytes as an asset file (".lxa", which comes from downloaded packages): every
// rejection must be an exception, and the sanitizers must stay quiet. The reader checks the
// graph record's length and checksum before it decodes, so this also drives the decoder
// through bytes that pass the checksum (the seeds are whole files).

#include "scenix/asset_file.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    try {
        const auto loaded = scenix::read_asset_stream(in, "/nonexistent/fuzz/asset.lxa");
        if (loaded && loaded.graph)
            loaded.graph->get_path_nodes();
    } catch (const std::exception&) {
    }
    return 0;
}
