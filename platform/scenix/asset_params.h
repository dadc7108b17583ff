#pragma once

// Parameter names of asset files and of library references. Stored in files, so the
// texts never change once released.

#include "scenix/export.h"

#include "plexo/ustring.h"

namespace scenix::params {

// The asset's identity in its information map: a GUID as text in braces.
SCENIX_API extern const plexo::ustring _id_;
// A library reference that could not be loaded keeps, beside `_file_path_` and `_name_`,
// the places below the asset (relative path and the three local maps of each) under
// this key, so that writing it again loses nothing.
SCENIX_API extern const plexo::ustring _placed_nodes_;
SCENIX_API extern const plexo::ustring _relative_path_;
SCENIX_API extern const plexo::ustring _node_params_;
SCENIX_API extern const plexo::ustring _transform_params_;
SCENIX_API extern const plexo::ustring _material_params_;

} // namespace scenix::params
