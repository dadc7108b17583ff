/*
 * Defines the key texts of asset information maps and library references; they appear in files as
 * map keys.
 */
#include "scenix/asset_params.h"

namespace scenix::params {

const plexo::ustring _id_ = "id";
const plexo::ustring _placed_nodes_ = "placed nodes";
const plexo::ustring _relative_path_ = "relative path";
const plexo::ustring _node_params_ = "node params";
const plexo::ustring _transform_params_ = "transform params";
const plexo::ustring _material_params_ = "material params";

} // namespace scenix::params
