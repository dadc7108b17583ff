/*
 * Declares the ids as extern constants, so every file that includes this header shares the single
 * definition in ids.cpp. Their values are set during static initialization, so code that reads
 * them from another file's static initializers may run before they hold their values.
 */
#pragma once

// Interface ids of the scene graph and of its node kinds.

#include "scenix/export.h"

#include "plexo/guid.h"

namespace scenix {

SCENIX_API extern const plexo::guid_t iid_scenix;
SCENIX_API extern const plexo::guid_t iid_scenix_compute;
SCENIX_API extern const plexo::guid_t iid_node;
SCENIX_API extern const plexo::guid_t iid_transform;
SCENIX_API extern const plexo::guid_t iid_geometry_instance;
SCENIX_API extern const plexo::guid_t iid_geometry;
SCENIX_API extern const plexo::guid_t iid_mesh;
SCENIX_API extern const plexo::guid_t iid_sphere;
SCENIX_API extern const plexo::guid_t iid_plane;
SCENIX_API extern const plexo::guid_t iid_hair;
SCENIX_API extern const plexo::guid_t iid_procedural_hair;
SCENIX_API extern const plexo::guid_t iid_camera;
SCENIX_API extern const plexo::guid_t iid_light;
SCENIX_API extern const plexo::guid_t iid_material;
SCENIX_API extern const plexo::guid_t iid_image;
SCENIX_API extern const plexo::guid_t iid_asset;
SCENIX_API extern const plexo::guid_t iid_asset_node;
SCENIX_API extern const plexo::guid_t iid_asset_group;
SCENIX_API extern const plexo::guid_t iid_model_asset;
SCENIX_API extern const plexo::guid_t iid_surface_samplable;
SCENIX_API extern const plexo::guid_t iid_unresolved_ref;
// A new id is added both here and in ids.cpp. A declaration without its definition fails only at
// link time, once some file uses it.
SCENIX_API extern const plexo::guid_t iid_multi_geometry_instance;
// Camera animation channels (scenix/anim_channel.h).
SCENIX_API extern const plexo::guid_t iid_anim_channel;
SCENIX_API extern const plexo::guid_t iid_skp_lookat_anim_channel;
SCENIX_API extern const plexo::guid_t iid_skp_xform_anim_channel;

} // namespace scenix
