/*
 * Renders a preview image of the asset held in a graph. render_asset_preview stages a look-at
 * camera fitted to the visible geometry, an HDRI environment light and a background, and makes
 * that camera current. It then builds a scene and a GI renderer on the device and waits on join
 * until rendering ends. preview_staging_t removes the added nodes and restores the graph's params
 * and current camera when it goes out of scope, on exceptions as well. Reported progress runs
 * 0–0.2 during the renderer's unlock and 0.2–1.0 during the passes. make_thumbnail_function wraps
 * all this into a callback that renders at a fixed quality and hands the image to
 * set_preview_thumbnails.
 */
#include "app/core/assets/asset_preview.h"

#include "app/core/camera/camera_view.h"
#include "app/core/geometry/scene_bounds.h"
#include "app/core/render/preview_progress.h"
#include "app/core/render/preview_thumbnails.h"
#include "app/core/render/render_thread_guard.h"

#include "render_api/params.h"
#include "scenix/factory.h"
#include "scenix/jpeg.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include <array>
#include <string>
#include <vector>

namespace app {

namespace p = scenix::params;
using scenix::math::vec2f;
using scenix::math::vec3f;

namespace {

const char* const preview_environment = "images/preview_env2.hdr";
const char* const preview_background = "images/preview_bkg1.png";
// Passed as the renderer's quality for thumbnails.
constexpr int thumbnail_samples = 8;
// The asset fills a little more than the fitted view, so that its outline stays clear of
// the thumbnail's border.
constexpr float framing_shrink = 0.9f;

plexo::any_map lookat(const vec3f& eye, const vec3f& target, const vec3f& up)
{
    return {{p::_xform_type_, p::_lookat_}, {p::_eye_, eye}, {p::_target_, target}, {p::_up_, up}};
}

plexo::any_map preview_camera_params()
{
    // The eye and direction here are placeholders. The camera's position comes from its parent
    // transform's look-at.
    return {{p::_name_, std::string("Perspective")},
            {p::_type_, p::_perspective_},
            {p::_fov_, 30.0f},
            {p::_lens_radius_, 0.0f},
            {p::_auto_focus_, true},
            {p::_center_, vec2f(0.0f, 0.0f)},
            {p::_scale_, 1.0f},
            {p::_shutter_speed_, 50.0f},
            {p::_eye_, vec3f(0.0f, 0.0f, 0.0f)},
            {p::_direction_, vec3f(1.0f, 0.0f, 0.0f)},
            {p::_up_, vec3f(0.0f, 0.0f, 1.0f)}};
}

// The box of the graph's visible geometry, shrunk about its centre.
scenix::box_t framing_box(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    scenix::box_t box;
    compute_bounds_of_children(*graph->get_path_nodes(), false, 2, box);
    if (box.empty())
        return box;
    // Shrinks each axis towards its centre. For example, x 0..10 becomes 0.5..9.5.
    for (int i = 0; i < 3; ++i) {
        const float c = 0.5f * (box.min[i] + box.max[i]);
        box.min[i] = c + framing_shrink * (box.min[i] - c);
        box.max[i] = c + framing_shrink * (box.max[i] - c);
    }
    return box;
}

// Moves the camera so that the box fills the view; an asset without visible geometry
// keeps the initial look-at.
void fit_camera(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& transform, const scenix::path_node_ptr& camera,
                const scenix::math::vec2i& size, const vec3f& eye0, const vec3f& target0, const vec3f& up0)
{
    const auto box = framing_box(graph);
    if (box.empty())
        return;
    const auto lens = plexo::iptr<scenix::i_camera_t>::query(camera->get_node(), scenix::iid_camera);
    if (!lens)
        return;
    plexo::any_map params = camera->get_params()->get();
    // The aspect ratio comes from the output size, so 256×128 gives 2.
    params[p::_aspect_] = float(size[0]) / float(size[1]);
    vec3f eye = eye0, target = target0, up = up0;
    // When frame fails, the transform keeps the look-at it was created with.
    if (lens->frame(0.0f, bbox_corners(box), params, eye, target, up))
        transform->set_transform_params(graph->make_params(lookat(eye, target, up)));
}

// What the preview adds to a graph, and takes away again on every way out.
class preview_staging_t {
public:
    // The params and current camera are captured at construction, before the preview changes
    // anything.
    explicit preview_staging_t(const plexo::iptr<scenix::i_scenix_t>& graph)
        : m_graph(graph), m_params(graph->get_params()), m_camera_path(graph->get_current_camera_path())
    {
    }
    ~preview_staging_t()
    {
        // Removes the staged nodes first, then restores the original params map and camera path.
        try {
            m_graph->remove_path_nodes(m_added);
            m_graph->set_params(m_params);
            m_graph->set_current_camera_path(m_camera_path);
        } catch (...) {
            // Nothing better to do while unwinding; the graph's own operations do not throw here.
        }
    }
    preview_staging_t(const preview_staging_t&) = delete;
    preview_staging_t& operator=(const preview_staging_t&) = delete;

    void add(const scenix::path_node_set_t& nodes)
    {
        m_graph->add_path_nodes(nodes);
        // Only nodes passed through add are removed later. The graph's own nodes are never
        // touched.
        m_added.insert(nodes.begin(), nodes.end());
    }

private:
    plexo::iptr<scenix::i_scenix_t> m_graph;
    scenix::map_ptr m_params;
    scenix::path_t m_camera_path;
    scenix::path_node_set_t m_added;
};

} // namespace

void render_asset_preview(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<vorta::i_device_t>& device,
                          const scenix::math::vec2i& size, int quality, const asset_preview_view_t& view,
                          const std::function<bool(float)>& progress, boost::shared_ptr<gilext::any_image_t>& output)
{
    preview_staging_t staging(graph);
    const auto root = graph->get_root_path();

    // Each view value that is not given falls back to a default: eye (1, 1, 0.5), looking at the
    // origin with +Z up.
    const vec3f eye = view.eye.value_or(vec3f(1.0f, 1.0f, 0.5f));
    const vec3f target = view.target.value_or(vec3f(0.0f, 0.0f, 0.0f));
    const vec3f up = view.up.value_or(vec3f(0.0f, 0.0f, 1.0f));
    const auto camera_transform = scenix::create_transform_path_node(graph, root, {{p::_name_, std::string("Perspective Transform")}},
                                                                     lookat(eye, target, up), 0, 1, 0);
    const auto camera = scenix::create_camera_path_node(graph, camera_transform->get_path(), preview_camera_params(), {});
    // The nodes are staged as soon as they exist, so an exception in fit_camera still removes
    // them.
    staging.add({camera_transform, camera});
    fit_camera(graph, camera_transform, camera, size, eye, target, up);

    // The environment tint is scaled to 70%, so a missing colour gives grey 0.7.
    const vec3f colour = 0.7f * view.environment_colour.value_or(vec3f(1.0f, 1.0f, 1.0f));
    const auto environment_transform =
        scenix::create_transform_path_node(graph, root, {{p::_name_, std::string("Environment Transform")}},
                                           {{p::_xform_type_, p::_srt_}, {p::_rotation_, vec3f(0.0f, 0.0f, 300.0f)}}, 0, 0, 1);
    const auto light = scenix::create_light_path_node(graph, environment_transform->get_path(),
                                                      {{p::_name_, std::string("Environment")},
                                                       {p::_type_, p::_hdri_},
                                                       {p::_image_, scenix::make_env_texture(preview_environment, colour, 1.0f)}});
    staging.add({environment_transform, light});

    const plexo::any_map background{{p::_name_, std::string("Background")},
                                    {p::_type_, p::_hdri_},
                                    {p::_image_, scenix::make_image_texture(preview_background, vec3f(1.0f, 1.0f, 1.0f), {})}};
    // Replaces the graph's params wholesale. The staging destructor puts the original map back.
    graph->set_params(graph->make_params({{p::_background_, background}}));

    // The graph's current camera is named by the camera's transform, as in every document.
    const auto found = scenix::find_camera_by_name(graph, "Perspective");
    if (found.first)
        graph->set_current_camera_path(found.first->get_path());

    // These throws unwind through the guard and the staging, which restores the graph.
    const auto scene = device->create_scene(graph);
    if (!scene)
        throw std::runtime_error("The preview scene could not be made");
    const plexo::any_map render_params{{p::_type_, vorta::params::_gi_renderer_}, {vorta::params::_resolution_, size},
                                       {vorta::params::_quality_, quality}};
    const auto renderer = device->create_renderer(render_params, scene);
    if (!renderer)
        throw std::runtime_error("The preview renderer could not be made");
    // Declared after the renderer, so it is destroyed before the renderer and before the staging
    // restores the graph.
    render_thread_guard_t running(renderer);

    // Passes map onto 0.2–1.0, so a fraction of 0.5 reports 0.6. Without a callback the render
    // always continues.
    const std::function<bool(float)> pass_progress = [&progress](float fraction) {
        return !progress || progress(fraction * 0.8f + 0.2f);
    };
    preview_progress_t observer(renderer, size, quality, false, pass_progress, &output);
    running.observer_id = renderer->add_pass_observer(observer);
    // The unlock phase maps onto 0–0.2, and its callback's answer is not used.
    renderer->unlock(
        [&progress](float fraction, const std::string&) {
            if (progress)
                progress(fraction * 0.2f);
        },
        false);
    renderer->resume();
    renderer->join();
}

scenix::thumbnail_function_t make_thumbnail_function(plexo::iptr<vorta::i_device_t> device, const scenix::math::vec2i& size,
                                                     int jpeg_quality, const asset_preview_view_t& view,
                                                     std::function<bool(float)> progress)
{
    // Everything is captured by value, so the callback stays usable after this function's
    // arguments are gone.
    return [device, size, jpeg_quality, view, progress](const plexo::iptr<scenix::i_scenix_t>& graph, scenix::any_map& params) {
        boost::shared_ptr<gilext::any_image_t> image;
        render_asset_preview(graph, device, size, thumbnail_samples, view, progress, image);
        // When the render yields no image, `params` is left unchanged.
        if (!image)
            return;
        set_preview_thumbnails(*image, jpeg_quality, params);
    };
}

} // namespace app
