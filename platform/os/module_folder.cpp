/*
 * Finds the loaded file that contains `address` through dladdr and returns its folder,
 * canonicalized when possible and taken from the raw reported name otherwise.
 */
#include "os/module_folder.h"

#include <dlfcn.h>

namespace os {

std::filesystem::path module_folder(const void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    std::error_code ec;
    const auto file = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path(info.dli_fname).parent_path() : file.parent_path();
}

} // namespace os
