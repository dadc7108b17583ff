#pragma once

// Interned parameter maps: one map object per distinct map value, so that "unchanged"
// is an identity test (an edit that gives back an equal map gives back the very object
// in use). Values compare with plexo::any_compare. The table holds its objects weakly:
// an object leaves it with its last reference. Safe from any thread.

#include "scenix/export.h"
#include "scenix/values.h"

#include <cstddef>

namespace scenix {

// The interned object holding `values`. A map whose values cannot be ordered (a value
// type unknown to any_compare) gets an object of its own, not interned.
SCENIX_API map_ptr intern_map(any_map values);
// The interned object equal to `map`: `map` itself when it is interned, null for null.
SCENIX_API map_ptr intern_map(const map_ptr& map);
// How many objects the table holds now.
SCENIX_API std::size_t interned_map_count();

} // namespace scenix
