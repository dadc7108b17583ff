#pragma once

// The public face of a render scene: the program holds it and hands it back to the
// device when it makes a renderer. Its further operations come with the render scene.

#include "plexo/unknown.h"

namespace vorta {

struct i_scene_t : plexo::i_unknown_t {
};

} // namespace vorta
