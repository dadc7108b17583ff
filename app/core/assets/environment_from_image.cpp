/*
 * Builds an image-based environment light. environment_from_image makes a transform path node
 * under the root and a light path node under that transform. Before making the light, it asks
 * environment_intensity for a brightness read from the render scene's mip levels of the same
 * texture, and that value goes into the light's texture. Neither node is added to the graph here.
 */
#include "app/core/assets/environment_from_image.h"

#include "imaging/luminance_percentile.h"
#include "scenix/factory.h"
#include "scenix/params.h"

#include <algorithm>
#include <string>

namespace app {

namespace p = scenix::params;

namespace {

// Measuring a level of at most this side keeps the cost small for large panoramas.
constexpr std::ptrdiff_t largest_measured_side = 1024;

const scenix::math::vec3f white(1.0f, 1.0f, 1.0f);

} // namespace

float environment_intensity(const gilext::tiled_levels_t& levels, float lower, float upper)
{
    // Empty entries and levels with a side over 1024 pixels are skipped. With levels of 4096, 2048
    // and 1024 pixels, the 1024 level is the one measured.
    for (const auto& level : levels) {
        if (!level)
            continue;
        const auto size = level->dimensions();
        if (std::max(size.x, size.y) > largest_measured_side)
            continue;
        const float factor = gilext::environment_luminance_percentile(boost::gil::view(*level), 0.95f);
        // Returning here means smaller levels are never measured. A factor of 3.2 with bounds [1,
        // 2] gives 2.
        return std::max(lower, std::min(factor, upper));
    }
    return 1.0f;
}

scenix::path_node_pair_t environment_from_image(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<vorta::i_scene_t>& scene,
                                                const boost::filesystem::path& image, float lower, float upper)
{
    const auto root = graph->get_root_path();
    auto transform = scenix::create_transform_path_node(graph, root, {{p::_name_, std::string("Environment Transform")}}, {}, 0, 0, 1);

    const std::string path_utf8 = image.string();
    float intensity = 1.0f;
    // Without a render scene nothing is measured and the light keeps intensity 1.0. The lookup
    // texture is built with a white tint and intensity 1.
    if (scene)
        intensity = environment_intensity(scene->get_image_levels(scenix::make_env_texture(path_utf8, white, 1.0f), {}), lower, upper);

    const plexo::any_map light_params{{p::_name_, std::string("Environment")},
                                      {p::_type_, p::_hdri_},
                                      {p::_image_, scenix::make_env_texture(path_utf8, white, intensity)}};
    auto light = scenix::create_light_path_node(graph, transform->get_path(), light_params);
    return {std::move(transform), std::move(light)};
}

} // namespace app
