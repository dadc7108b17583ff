#pragma once

// How the material import from texture sets files a texture under a material slot by the
// end of its file name.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// The two face words of a slot key.
extern const std::string front_face;
extern const std::string back_face;

// (name fragment, slot) in match order. A name ending in "clearcoat-roughness" also ends
// in "roughness": the longer fragment has to come first to win.
extern const std::vector<std::pair<std::string, std::string>> texture_set_aliases;

// The slot key ("front-basecolor", "back-metallic") for a texture whose name (without its
// extension) is `name`: first every fragment with "front_" before it, then with "back_",
// then alone (counting as front); the first fragment that ends the name wins. Empty when
// no fragment matches.
std::optional<std::string> match_texture_slot(std::string_view name);

} // namespace app
