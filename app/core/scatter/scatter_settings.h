#pragma once

// The scatter's settings and entries: property maps the scatter dialog edits and the
// generation reads. An entry is the placement settings of one asset plus its file, its
// proportion among the assets and its random offsets.

#include "plexo/any_map.h"
#include "plexo/ustring.h"

#include <random>

namespace app {

// The two distributions a scatter knows; any other value gives no instances.
extern const plexo::ustring scatter_random;               // "scatter random"
extern const plexo::ustring scatter_projected_grid_pos_z; // "scatter projected grid pos z"

// Ranges the dialog keeps the two integers in.
constexpr int scatter_count_min = 1;
constexpr int scatter_count_max = 1000000;
constexpr int scatter_seed_min = 1;
constexpr int scatter_seed_max = 2147483647;

// Instance count 1, seed 173, Random, no assets (the surfaces come from the caller).
plexo::any_map make_default_scatter_params();

// A new entry with every key at its default and an empty `_file_path_`: aligned centre,
// centre, min, +Z up, no bias, no random offset or rotation, scale 1, proportion 1.
plexo::any_map make_asset_entry();

// The next random number in [0, 1): two 32-bit outputs a, then b, as (a + b·2^32) / 2^64.
// Written out because the standard library's canonical draw may round up to 1.
double next_canonical(std::mt19937& generator);

} // namespace app
