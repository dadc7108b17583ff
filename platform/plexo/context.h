#pragma once

#include "plexo/export.h"
#include "plexo/unknown.h"

namespace plexo {

// What a caller hands along with an operation (a command's execution, say) for the
// operation to read: the framework only stores and passes it and never looks inside.
// Implementations add what their operations need and answer iid_context.
struct i_context_t : i_unknown_t {};

PLEXO_API extern const guid_t iid_context;

} // namespace plexo
