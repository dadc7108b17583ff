#include "render_api/loader.h"

#include "os/cpu_level.h"
#include "os/process.h"
#include "os/shared_library.h"

#include <filesystem>
#include <iostream>
#include <utility>

namespace vorta {

namespace {

using entry_point_t = void (*)(plexo::iptr<i_device_t>*);

// The loader's process-wide state. It is never destroyed: a program that returns from
// main without release_device would otherwise destroy the cached device from a static
// destructor, after the build's libraries (Embree among them, loaded later and so torn
// down first) have already run theirs, and Embree aborts the exit. At exit the device and
// the build are left to the system; release_device remains the orderly way out.
struct loader_state_t {
    os::shared_library build_module;
    plexo::iptr<i_device_t> cached_device;
    detail::loader_probes probes;
};

loader_state_t& state()
{
    static loader_state_t* const s = new loader_state_t;
    return *s;
}

// Members of the never-destroyed state under the names the steps use.
os::shared_library& build_module = state().build_module;
plexo::iptr<i_device_t>& cached_device = state().cached_device;
detail::loader_probes& probes = state().probes;

std::uint32_t measure_cpu_level() { return probes.cpu_level ? probes.cpu_level() : os::cpu_level(); }

std::string executable_folder()
{
    return probes.executable_folder ? probes.executable_folder() : os::executable_folder().string();
}

// Tries `folder`/`file`. An empty folder is never tried: it would name the root.
bool load_from(const std::string& folder, const std::string& file)
{
    if (folder.empty())
        return false;
    return build_module.open(std::filesystem::path(folder) / file);
}

void load_build(const std::string& dir, const std::string& file)
{
    if (load_from(dir, file) || load_from(executable_folder(), file))
        return;
    std::cout << (build_module.error().empty() ? "No error message has been recorded" : build_module.error())
              << std::endl;
}

} // namespace

std::string build_file_name(std::uint32_t cpu_level)
{
    return cpu_level >= 11 ? "libvorta_avx.so" : "libvorta_sse2.so";
}

plexo::iptr<i_device_t> create_device(const std::string& dir)
{
    if (cached_device)
        return cached_device;
    const std::string file = build_file_name(measure_cpu_level());
    if (!build_module.is_open())
        load_build(dir, file);
    auto entry = reinterpret_cast<entry_point_t>(build_module.symbol("create_device"));
    if (!entry) {
        std::cout << build_module.error() << std::endl;
        return {};
    }
    entry(&cached_device);
    return cached_device;
}

void release_device(plexo::iptr<i_device_t>& device)
{
    device.reset();
    if (!cached_device)
        return;
    // Only the cache holds the device when a new reference brings the count to 2.
    cached_device->add_ref();
    if (cached_device->release() == 1) {
        cached_device.reset();
        build_module.close();
    }
}

void detail::set_loader_probes(loader_probes p) { probes = std::move(p); }

} // namespace vorta
