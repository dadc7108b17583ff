#pragma once

// The matrix a map of transform parameters gives at a time: `_xform_type_` `_lookat_`
// (`_eye_`, `_target_`, `_up_`), `_srt_` (`_scale_`, `_rotation_` in degrees,
// `_translation_`: T·Rx·Ry·Rz·S), `_anim_channel_` (the `_channel_`'s placement, see
// scenix/anim_channel.h) or `_matrix_` (a `_matrix_` value, also the fallback without a
// type); each value plain or keyframed. Missing values take their defaults.

#include "scenix/export.h"
#include "scenix/matrix.h"

#include "plexo/any_map.h"

namespace scenix {

SCENIX_API matrix_t transform_matrix(const plexo::any_map& params, float time);

} // namespace scenix
