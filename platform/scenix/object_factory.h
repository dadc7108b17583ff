#pragma once

// The library's object factory and the start and stop of its model-import machinery.

#include "scenix/export.h"

#include "plexo/guid.h"
#include "plexo/object_factory.h"

namespace scenix {

// Class ids of what object_factory() makes. Node classes come out empty (default
// parameters, no geometry); readers fill them through the scene serializer.
SCENIX_API extern const plexo::guid_t clsid_scenix;
SCENIX_API extern const plexo::guid_t clsid_asset_manager;
// A serializer over its own memory buffer: what is written can be read back (a deep copy
// of a graph); answers iid_serializer.
SCENIX_API extern const plexo::guid_t clsid_scenix_serializer;
SCENIX_API extern const plexo::guid_t clsid_transform;
SCENIX_API extern const plexo::guid_t clsid_group;
SCENIX_API extern const plexo::guid_t clsid_camera;
SCENIX_API extern const plexo::guid_t clsid_light;
SCENIX_API extern const plexo::guid_t clsid_material;
SCENIX_API extern const plexo::guid_t clsid_geometry_instance;
SCENIX_API extern const plexo::guid_t clsid_mesh;
SCENIX_API extern const plexo::guid_t clsid_sphere;
SCENIX_API extern const plexo::guid_t clsid_plane;
SCENIX_API extern const plexo::guid_t clsid_hair;
SCENIX_API extern const plexo::guid_t clsid_procedural_hair;
SCENIX_API extern const plexo::guid_t clsid_asset;
SCENIX_API extern const plexo::guid_t clsid_asset_group;
SCENIX_API extern const plexo::guid_t clsid_unresolved_ref;
SCENIX_API extern const plexo::guid_t clsid_item;

// The factory (a process-wide object). An asset manager it makes has no folders; a
// serializer is made through create_scenix_serializer, which needs its stream.
SCENIX_API plexo::iptr<plexo::i_object_factory_t> object_factory();

// Starts the model-import machinery: checks that the importer program is there. Imports
// start it themselves when needed, so calling this is optional. Idempotent; false when
// the importer program is missing.
SCENIX_API bool init_fbx_manager();
// Stops it: imports running now are cancelled (their importer processes end) and waited
// for, so nothing of an import outlives the call. Later imports start it again. Idempotent.
SCENIX_API void cleanup_fbx_manager();
SCENIX_API bool fbx_manager_running();

} // namespace scenix
