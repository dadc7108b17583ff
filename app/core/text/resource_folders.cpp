/*
 * The list lives in a function-local static that is created on first use, so it exists whichever
 * function is called first. The setter replaces the whole list.
 */
#include "app/core/text/resource_folders.h"

namespace app {
namespace {

std::vector<wxString>& folders()
{
    static std::vector<wxString> list;
    return list;
}

} // namespace

const std::vector<wxString>& resource_folders()
{
    return folders();
}

void set_resource_folders(std::vector<wxString> list)
{
    folders() = std::move(list);
}

} // namespace app
