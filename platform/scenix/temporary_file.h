#pragma once

// Files are written under a temporary name beside their target and renamed over it, so a
// failed write leaves no partial file and an existing one intact.

#include <filesystem>

namespace scenix::detail {

// A hidden name in the target's folder that no other writer picks.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

} // namespace scenix::detail
