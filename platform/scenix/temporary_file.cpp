/*
 * Builds a hidden temporary path beside a target file, with a random number from
 * std::random_device appended to the name.
 */
#include "temporary_file.h"

#include <random>
#include <string>

namespace scenix::detail {

std::filesystem::path temporary_beside(const std::filesystem::path& target)
{
    // std::random_device is used for a nondeterministic suffix; a time-seeded generator could give
    // two writers started together the same name.
    std::random_device random;
    // Example: target "/a/scene.sx" gives "/a/.scene.sx.part-<number>" in the same folder as the
    // target.
    return target.parent_path() / ("." + target.filename().string() + ".part-" + std::to_string(random()));
}

} // namespace scenix::detail
