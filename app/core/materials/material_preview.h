#pragma once

// Material previews: one material rendered by the path tracer into a small 8-bit RGBA
// picture, with a private scene graph, render scene and renderer made for the call. A
// material that emits light is shown in the emissive scene (a tiny square of it before a
// white wall between a white floor and ceiling, the exposure taken from the image); any
// other on a sphere under the preview environment, with a checker backdrop behind it when
// it is partly transparent.

#include "imaging/pixel_types.h"
#include "render_api/i_device.h"
#include "scenix/scenix.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <functional>
#include <set>

namespace app {

// The environment file of the lit scene, found through the base folders.
inline constexpr const char* material_preview_environment = "images/preview_env1.hdr";

// Whether the material emits (front emission power above 0, or a two-sided material's
// back) and whether it needs the backdrop (front opacity below 1, or a front mask texture).
bool is_emissive_material(const plexo::any_map& material);
bool needs_preview_backdrop(const plexo::any_map& material);

// Fill an empty graph with the two preview scenes.
void make_lit_preview_scene(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& material, bool backdrop);
void make_emissive_preview_scene(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::any_map& material);

// Renders `material` at `resolution` for `passes` samples per pixel into `output` (rgba8).
// `progress` sees 0 to 0.2 while the scene is prepared (its answer ignored) and then
// 0.2 + 0.8 × passes done ÷ passes (at most 1), from the render thread; false then cancels and leaves
// `output` as it was. Errors of the graph and the render core pass through.
void render_material_preview(const plexo::iptr<vorta::i_device_t>& device, const std::set<boost::filesystem::path>& base_folders,
                             const plexo::any_map& material, const scenix::math::vec2i& resolution, int passes,
                             std::function<bool(float)> progress, boost::shared_ptr<gilext::any_image_t>& output);

} // namespace app
