/*
 * Sorts a link target by its prefix into a command name, a video file name or a web address. The
 * video name passes is_plain_file_name(), and the web address passes is_web_address(). Any other
 * target gives the default `none` link with an empty value.
 */
#include "app/core/help/helper_link.h"

#include "app/core/help/online_help.h"

#include <algorithm>

namespace app {
namespace {

bool starts_with(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A file name inside the videos folder, never a path out of it.
bool is_plain_file_name(const std::string& name)
{
    // Rejects an empty name, ".", any '/', any "..", and any control character.
    return !name.empty() && name != "." && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

} // namespace

helper_link_t parse_helper_link(const std::string& target)
{
    using kind_t = helper_link_t::kind_t;
    if (starts_with(target, "cmd://"))
        return {kind_t::command, target.substr(6)};
    if (starts_with(target, "video://")) {
        std::string name = target.substr(8);
        if (is_plain_file_name(name))
            return {kind_t::video, std::move(name)};
        // A rejected video link ends here as none instead of being tried as a web address.
        return {};
    }
    if (is_web_address(target))
        return {kind_t::web, target};
    return {};
}

} // namespace app
