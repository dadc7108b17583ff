#include "app/core/text/unique_path.h"

#include <boost/filesystem/operations.hpp>

#include <string>

namespace app {

namespace {

bool is_free(const boost::filesystem::path& path)
{
    boost::system::error_code ec;
    // A link counts as taken even when it dangles: writing there would go through it.
    const auto status = boost::filesystem::symlink_status(path, ec);
    // A status that cannot be read is taken as free: the write that follows reports it.
    return ec || status.type() == boost::filesystem::file_not_found;
}

} // namespace

boost::filesystem::path make_unique_path(const boost::filesystem::path& path)
{
    if (is_free(path))
        return path;
    const auto folder = path.parent_path();
    const auto stem = path.stem().native();
    const auto extension = path.extension().native();
    for (unsigned long long n = 1;; ++n) {
        auto candidate = folder / (stem + "-" + std::to_string(n) + extension);
        if (is_free(candidate))
            return candidate;
    }
}

} // namespace app
