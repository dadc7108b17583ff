#pragma once

// The graph's own part in the scene stream: what its iid_serializable operations and its
// after-read preparation do. Internal to the library.

#include "scenix/asset_manager.h"
#include "scenix/scenix.h"

#include "plexo/serializer.h"
#include "plexo/stream.h"

namespace scenix::detail {

// A serializer that both writes to `out` and reads from `in` (the factory's memory form).
plexo::iptr<plexo::i_serializer_t> create_memory_serializer(plexo::iptr<plexo::i_ostream_t> out, plexo::iptr<plexo::i_istream_t> in);

void save_graph(i_scenix_t& graph, plexo::i_serializer_t& out);
// Fills the emptied graph; the graph stays empty when this throws.
void load_graph(i_scenix_t& graph, plexo::i_serializer_t& in);
// Loads the graph's unresolved library references through `manager` (null: nothing to do).
void resolve_references(i_scenix_t& graph, const plexo::iptr<i_asset_manager_t>& manager);

} // namespace scenix::detail
