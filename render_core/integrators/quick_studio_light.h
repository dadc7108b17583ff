#pragma once

// The studio light of the quick renderers' studio mode: an environment light made from
// the picture "images/preview_env1.hdr" that the build places next to the render core.

#include "vorta_ns.h"

#include "base/i_instance.h"
#include "base/i_param.h"
#include "integrators/thread_state.h"
#include "math/vec.h"
#include "sys/memory_pool.h"

#include <cstddef>
#include <filesystem>

namespace VORTA_NS {

struct i_scene_t;

// The picture's name relative to the resource folders.
inline constexpr const char* preview_environment_name = "images/preview_env1.hdr";

// Where the picture is: the scene graph's resource lookup when it finds the file, else the
// folder of the render core's own file, else the running program's folder. Empty when the
// picture is in none of them.
std::filesystem::path find_preview_environment(i_scene_t* scene);

// The picture as an environment texture (values scaled by 5); empty when the file cannot
// be read.
plexo::iptr<i_param_t> load_preview_environment(const std::filesystem::path& file);

// An environment light of the texture, placed by the identity; empty without a texture.
plexo::iptr<i_instance_t> make_studio_light(const plexo::iptr<i_param_t>& texture);

// One environment sample per point from the environment's light sampling; samples the
// environment cannot make keep density 0 and value 0.
void fill_environment_samples(i_instance_t& environment, const math::vec2f* points, std::size_t count,
                              environment_sample_t* out, sys::sample_pool& pool);

} // namespace VORTA_NS
