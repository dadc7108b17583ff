#pragma once

// What a link in the assistant's conversation may do. The answer's text comes from a
// server, so a link is followed only in these forms: a command of the program
// ("cmd://NAME"), a tutorial video in the resource folder ("video://FILE", a plain file
// name), or a web page ("http://" or "https://"). Anything else does nothing.

#include <string>

namespace app {

struct helper_link_t {
    enum class kind_t { none, command, video, web };
    kind_t kind = kind_t::none;
    // The command's name, the video's file name or the web address.
    std::string value;
};

helper_link_t parse_helper_link(const std::string& target);

} // namespace app
