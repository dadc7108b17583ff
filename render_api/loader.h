#pragma once

// The render-core loader: picks the AVX or the SSE2 build of the render core by the
// processor's capability level, loads it and hands out one device for the process.

#include "render_api/export.h"
#include "render_api/i_device.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vorta {

// The device of the render-core build found in `dir` (UTF-8), else in the executable's
// folder. Load errors go to standard output and give an empty pointer. Later calls
// return the cached device whatever folder they name.
VORTA_API plexo::iptr<i_device_t> create_device(const std::string& dir);

// Releases `device`; when only the cache then holds the device, it is destroyed and the
// build is unloaded.
VORTA_API void release_device(plexo::iptr<i_device_t>& device);

// The file name of a render-core build for a capability level.
VORTA_API std::string build_file_name(std::uint32_t cpu_level);

namespace detail {

// Test seam: replaces the capability probe and the executable-folder lookup of the next
// loads. Empty functions restore the real ones.
struct loader_probes {
    std::function<std::uint32_t()> cpu_level;
    std::function<std::string()> executable_folder;
};
VORTA_API void set_loader_probes(loader_probes probes);

} // namespace detail

} // namespace vorta
