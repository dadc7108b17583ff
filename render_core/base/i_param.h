#pragma once

#include "vorta_ns.h"

#include "plexo/unknown.h"

namespace VORTA_NS {

// The primary interface of every parameter object (textures, mappings, media,
// displacement, emission). No operations beyond the four of i_unknown_t.
struct i_param_t : plexo::i_unknown_t {};

} // namespace VORTA_NS
