/*
 * A process-wide list of resource folders: set_resource_folders replaces it whole, and
 * resource_folders reads it (empty until first set).
 */
#include "app/core/resource_folders.h"

namespace app {
namespace {

std::vector<boost::filesystem::path>& folders()
{
    static std::vector<boost::filesystem::path> list;
    return list;
}

} // namespace

const std::vector<boost::filesystem::path>& resource_folders()
{
    return folders();
}

void set_resource_folders(std::vector<boost::filesystem::path> list)
{
    folders() = std::move(list);
}

} // namespace app
