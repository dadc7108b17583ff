#pragma once

#include <filesystem>

namespace os {

// The folder of the loaded file (shared library or executable) that holds `address`;
// empty when unknown.
std::filesystem::path module_folder(const void* address);

} // namespace os
