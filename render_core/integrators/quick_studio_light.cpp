/*
 * Finds the studio picture, loads it as a texture, builds an environment light from it and draws
 * light samples from that light. find_preview_environment gives the path that
 * load_preview_environment reads. make_studio_light builds the light from the texture, and
 * fill_environment_samples samples it into fixed records. Each step returns an empty result on
 * failure, so a missing or unreadable picture leaves the studio mode without its light.
 */
#include "integrators/quick_studio_light.h"

#include "base/i_texture.h"
#include "base/light_calls.h"
#include "base/path_context.h"
#include "ids.h"
#include "images/image.h"
#include "images/load_image.h"
#include "images/mip_levels.h"
#include "lights/hdri_environment.h"
#include "math/transform.h"
#include "scene/scene.h"
#include "textures/env_texture.h"
#include "textures/i_samplable.h"

#include "os/module_folder.h"
#include "os/process.h"
#include "render_api/ids.h"

#include <system_error>

namespace VORTA_NS {

namespace {

// The error_code overload stops a missing or inaccessible path from throwing. An empty path is
// rejected before any filesystem call.
bool is_file(const std::filesystem::path& file)
{
    std::error_code ec;
    return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

std::filesystem::path from_scene_graph(i_scene_t* scene)
{
    if (!scene)
        return {};
    // The lookup needs the scene to expose the render scene interface and to be a scene_t with a
    // scene graph. Otherwise it gives an empty path, which the absolute-path check in
    // find_preview_environment then rejects.
    const auto face = plexo::iptr<vorta::i_scene_t>::query(plexo::iptr<i_scene_t>(scene), vorta::iid_scene);
    const auto* render_scene = dynamic_cast<const scene_t*>(face.get());
    if (!render_scene || !render_scene->get_scene_graph())
        return {};
    const std::filesystem::path name(std::wstring(L"images/preview_env1.hdr"));
    return render_scene->get_scene_graph()->find_resource(name, {});
}

} // namespace

std::filesystem::path find_preview_environment(i_scene_t* scene)
{
    const std::filesystem::path name(preview_environment_name);
    // Only a lookup that reached a folder counts: a bare relative answer would depend on
    // the process's working folder.
    if (auto file = from_scene_graph(scene); file.is_absolute() && is_file(file))
        return file;
    // The address of this function-local static lies inside this module, and it is what
    // module_folder receives to find the module's folder.
    static const int anchor = 0;
    if (auto folder = os::module_folder(&anchor); !folder.empty() && is_file(folder / name))
        return folder / name;
    if (auto folder = os::executable_folder(); !folder.empty() && is_file(folder / name))
        return folder / name;
    return {};
}

plexo::iptr<i_param_t> load_preview_environment(const std::filesystem::path& file)
{
    if (file.empty())
        return {};
    // Any std::exception thrown while loading or building the texture ends in the empty result
    // below. A load that yields no picture ends the same way.
    try {
        boost::shared_ptr<gilext::any_tiled_image_t> picture;
        float gamma = 1.0f;
        load_image(file.string(), picture, &gamma);
        if (!picture)
            return {};
        gilext::tiled_levels_t levels;
        build_mip_levels(picture, 1, 1, levels);
        plexo::iptr<i_param_t> texture;
        env_texture_t::create(texture, image_t::create(levels), simd::float4(5.0f));
        return texture;
    } catch (const std::exception&) {
        // Without the picture the studio mode runs without its light.
        return {};
    }
}

plexo::iptr<i_instance_t> make_studio_light(const plexo::iptr<i_param_t>& texture)
{
    // The light needs both interfaces on the same texture object. If either is missing, no light
    // is created.
    const auto spectrum = plexo::iptr<i_2d_spectrum_t>::query(texture, iid_2d_spectrum);
    const auto sampling = plexo::iptr<i_latlong_samplable_t>::query(texture, iid_latlong_samplable);
    if (!spectrum || !sampling)
        return {};
    plexo::iptr<i_transform_t> identity;
    transform_t::create(identity, {math::affine::identity()});
    plexo::iptr<i_instance_t> light;
    hdri_environment_t::create(light, nullptr, {}, identity, spectrum, sampling);
    return light;
}

void fill_environment_samples(i_instance_t& environment, const math::vec2f* points, std::size_t count,
                              environment_sample_t* out, sys::sample_pool& pool)
{
    // The environment lights read the scratch argument as the path's context.
    path_context_t context;
    context.pool = &pool;
    for (std::size_t i = 0; i < count; ++i) {
        environment_sample_t& record = out[i];
        // The record is reset first, so a point the light cannot sample leaves a default record
        // rather than stale contents of out[i].
        record = environment_sample_t();
        surface_record_t surface = environment_scratch_surface();
        const auto d = sample_emitter(environment, simd::float4(0.0f), points[i], 0, 0, surface, context);
        // Writing the test as !(pdf > 0) also rejects a NaN density, not only zero or negative
        // ones.
        if (!d || !(d->direction.pdf > 0))
            continue;
        record.direction = d->direction.direction;
        record.density = d->direction.pdf;
        record.value = d->weight;
    }
}

} // namespace VORTA_NS
