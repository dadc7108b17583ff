#pragma once

// The serializer of scene files: the framework's object stream (plexo::i_serializer_t)
// that knows the asset manager. A graph written through it (write_object with the graph's
// iid_serializable) holds its parameters, current camera and path nodes with every node
// they use. Imported models and assets made in the scene are written whole; an asset
// loaded from the library through the manager is written as a reference relative to its
// asset folder. Reading loads such a reference through the manager; a reference whose
// file is missing or unreadable becomes an iid_unresolved_ref node that keeps the path,
// name, transform and the places below it, and is written back as it was read.
//
// Every graph record carries its length and a checksum and is checked whole before any
// of it is used: a cut or damaged stream throws std::runtime_error, creates no graph and
// asks the manager for nothing.

#include "scenix/asset_manager.h"
#include "scenix/export.h"

#include "plexo/object_factory.h"
#include "plexo/serializer.h"
#include "plexo/stream.h"

namespace scenix {

// The writing serializer; `manager` may be null (every asset is then written whole).
SCENIX_API plexo::iptr<plexo::i_serializer_t> create_scenix_serializer(const plexo::iptr<plexo::i_ostream_t>& stream, int version,
                                                                       const plexo::iptr<i_asset_manager_t>& manager);
// The reading serializer; objects are created through `factory` (null: the library's own
// object_factory()). `manager` may be null: references then stay unresolved.
SCENIX_API plexo::iptr<plexo::i_serializer_t> create_scenix_serializer(const plexo::iptr<plexo::i_istream_t>& stream,
                                                                       const plexo::iptr<plexo::i_object_factory_t>& factory, int version,
                                                                       const plexo::iptr<i_asset_manager_t>& manager);

// The asset manager a serializer of ours was made with; null for other serializers.
SCENIX_API plexo::iptr<i_asset_manager_t> serializer_asset_manager(plexo::i_serializer_t& serializer);

} // namespace scenix
