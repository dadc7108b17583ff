#pragma once

// The total order of property maps, which lets a map key an ordered cache: keys in
// order, then values under plexo::any_compare; a proper prefix orders first.

#include "vorta_ns.h"

#include "plexo/any_map.h"

#include <compare>

namespace VORTA_NS {

std::weak_ordering compare_any_maps(const plexo::any_map& a, const plexo::any_map& b);

// compare_any_maps as a less-than, for std::map keys.
struct any_map_less {
    bool operator()(const plexo::any_map& a, const plexo::any_map& b) const { return compare_any_maps(a, b) < 0; }
};

} // namespace VORTA_NS
