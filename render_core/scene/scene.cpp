/*
 * Builds the render scene over one scene graph and keeps its bookkeeping in step with the graph.
 * The constructor makes the scene cache and the Embree top-level scene, prepares the fallback
 * environment instance, registers the two graph callbacks and seeds one record per instancing path
 * node already in the graph. The callbacks touch only m_dirty, the records' change bits and
 * m_changed, leaving the real work to the next update. The lookups read m_instances by path or
 * m_attached by instance id, so they see only what the last update attached.
 */
#include "scene/scene.h"

#include "base/i_environment.h"
#include "base/i_medium.h"
#include "base/i_texture.h"
#include "ids.h"
#include "lights/null_environment.h"
#include "math/transform.h"
#include "scene/scene_cache.h"

#include "render_api/ids.h"
#include "scenix/center_on_camera.h"
#include "scenix/ids.h"

namespace VORTA_NS {

namespace {

// Only path nodes of geometry groups, cameras and lights get an instance record; every other path
// node is ignored by the callbacks.
bool is_instancing(const scenix::path_node_t& node)
{
    return node.is_geometry_group() || node.is_camera() || node.is_light();
}

// True for a geometry instance node whose material is emissive; a parameter change on such a node
// forces the emitter list to be rebuilt.
bool is_emissive_instance(const scenix::path_node_t& node)
{
    return plexo::iptr<plexo::i_unknown_t>::query(node.get_node(), scenix::iid_geometry_instance) &&
           scenix::is_emissive(node.get_material());
}

// Whether the place at `path` or one of its ancestors is centred on the camera.
bool follows_camera(const scenix::path_index_t& index, scenix::path_t path, const scenix::path_t& camera)
{
    // Checks the path and then each shorter prefix: for {a, b, c} it looks up {a, b, c}, {a, b}
    // and {a}. An empty path returns false at once.
    for (; !path.empty(); path.pop_back())
        if (const auto place = index.find(path); place && scenix::is_centered_on_camera(*place, camera))
            return true;
    return false;
}

} // namespace

plexo::iptr<vorta::i_scene_t> scene_t::create(const plexo::iptr<VORTA_NS::i_device_t>& device,
                                              const plexo::iptr<scenix::i_scenix_t>& graph)
{
    // scene_t has two i_unknown bases, so the cast picks the vorta interface to make the
    // conversion unambiguous.
    return plexo::iptr<vorta::i_scene_t>(static_cast<vorta::i_scene_t*>(new scene_t(device, graph)));
}

scene_t::scene_t(const plexo::iptr<VORTA_NS::i_device_t>& device, const plexo::iptr<scenix::i_scenix_t>& graph)
    : m_device(device), m_graph(graph),
      m_compute(plexo::iptr<scenix::i_scenix_compute_t>::query(graph, scenix::iid_scenix_compute)),
      m_rtc_device(device->get_rtc_device())
{
    // The cache is created first because later updates build every shape, material and image
    // through it.
    scene_cache_t::create(m_cache, m_device, m_graph);
    // Balanced by rtcReleaseDevice in the destructor, so the device outlives the scene made from
    // it.
    rtcRetainDevice(m_rtc_device);
    m_rtc_scene = rtcNewScene(m_rtc_device);
    // A build is never cancelled.
    rtcSetSceneProgressMonitorFunction(
        m_rtc_scene, [](void*, double) { return true; }, this);
    // Filter functions are taken from the intersect and occluded arguments rather than from each
    // geometry.
    rtcSetSceneFlags(m_rtc_scene, RTC_SCENE_FLAG_FILTER_FUNCTION_IN_ARGUMENTS);

    // Instance 0 while the graph has no environment of its own.
    plexo::iptr<i_transform_t> identity;
    transform_t::create(identity, {math::affine::identity()});
    m_empty_environment = std::make_shared<instance_t>();
    null_environment_t::create(m_empty_environment->object, nullptr, identity);
    m_empty_environment->transform = identity;
    // With no change bits, the fallback instance is never redone by an update.
    m_empty_environment->changes = 0;

    // Both lambdas capture this; the destructor unregisters them before it releases anything they
    // could reach.
    m_path_node_callback_id = m_graph->register_path_node_callback(
        [this](scenix::PathNodeCallbackType type, const scenix::path_node_set_t& nodes) {
            on_path_nodes_changed(type, nodes);
        });
    m_graph_callback_id = m_graph->register_scenix_callback(
        [this](scenix::ScenixCallbackType type) { on_scenix_changed(type); });

    // Only path nodes whose node answers iid_node are seeded. m_dirty starts as scene_dirty::all,
    // so the first update does a full rebuild.
    for (const auto& node : *m_graph->get_path_nodes())
        if (plexo::iptr<plexo::i_unknown_t>::query(node->get_node(), scenix::iid_node) && is_instancing(*node))
            add_record(node);
}

scene_t::~scene_t()
{
    // Unregistering comes first so that no callback runs while the scene is torn down.
    m_graph->unregister_path_node_callback(m_path_node_callback_id);
    m_graph->unregister_scenix_callback(m_graph_callback_id);
    if (m_rtc_scene) {
        // Instances are detached before the top-level scene that holds them is released.
        detach_instances();
        rtcReleaseScene(m_rtc_scene);
    }
    rtcReleaseDevice(m_rtc_device);
}

bool scene_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    // iid_unknown answers with the vorta interface, so both interfaces report the same identity.
    if (iid == plexo::iid_unknown || iid == vorta::iid_scene)
        return plexo::answer(out, static_cast<vorta::i_scene_t*>(this));
    if (iid == iid_scene)
        return plexo::answer(out, static_cast<VORTA_NS::i_scene_t*>(this));
    return false;
}

long scene_t::add_ref() { return plexo::atomic_increment(m_count); }

long scene_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    // n is a local copy, so returning it after delete is fine.
    if (n == 0)
        delete this;
    return n;
}

void scene_t::add_record(const std::shared_ptr<scenix::path_node_t>& node)
{
    // A path taken by a record of another path node: the new one replaces it.
    auto& by_path = m_instances.get<1>();
    // Ordered index lookup by path. If a different path node already owns this path, its record
    // leaves both registries so the new one can take the path.
    if (auto it = by_path.find(node->get_path()); it != by_path.end() && (*it)->path_node != node) {
        m_changed.get<0>().erase((*it)->identity());
        by_path.erase(it);
    }
    auto record = std::make_shared<instance_t>();
    record->path_node = node;
    // If this node already has a record, insert fails on the hashed index and the old record is
    // kept unchanged. A new record starts with record_change::all.
    if (m_instances.insert(record).second)
        m_changed.insert(record);
}

scene_t::instance_ptr scene_t::find_record(const scenix::path_t& path) const
{
    const auto& by_path = m_instances.get<1>();
    const auto it = by_path.find(path);
    return it == by_path.end() ? nullptr : *it;
}

void scene_t::on_scenix_changed(scenix::ScenixCallbackType type)
{
    // Any graph change sets the graph bit; a parameter change also forces the background to be
    // rebuilt.
    m_dirty |= scene_dirty::graph;
    if (type == scenix::scenix_params_changed)
        m_dirty |= scene_dirty::background;
    if (type == scenix::current_camera_changed)
        mark_camera_followers();
}

// Places centred on the camera (and everything they carry) move with it: their records
// take a new transform at the next update.
void scene_t::mark_camera_followers()
{
    const scenix::path_t camera = m_graph->get_current_camera_path();
    const auto index = m_graph->get_path_nodes();
    // Every record is tested against every ancestor, so the cost grows with records times path
    // depth.
    for (const auto& record : m_instances) {
        if (!follows_camera(*index, record->path(), camera))
            continue;
        record->changes |= record_change::transform;
        m_changed.insert(record);
        // The emitter list is rebuilt only when a moving record is emissive.
        m_dirty |= scene_dirty::transforms | scene_dirty::commit | (record->emissive ? scene_dirty::emitters : 0u);
    }
}

void scene_t::on_path_nodes_changed(scenix::PathNodeCallbackType type, const scenix::path_node_set_t& nodes)
{
    m_dirty |= scene_dirty::graph;
    // The camera path is read only for transform changes; for other types it stays empty and never
    // matches.
    const scenix::path_t camera = type == scenix::transforms_changed ? m_graph->get_current_camera_path()
                                                                     : scenix::path_t{};
    for (const auto& p : nodes) {
        switch (type) {
        case scenix::path_nodes_added:
            if (is_instancing(*p)) {
                add_record(p);
                m_dirty |= scene_dirty::reattach | scene_dirty::commit | scene_dirty::transforms |
                           scene_dirty::emitters;
            }
            break;
        case scenix::path_nodes_removed:
            if (is_instancing(*p)) {
                // Erasing by identity from both registries drops the record. m_attached keeps it
                // until the reattach done by the next update.
                m_instances.get<0>().erase(p.get());
                m_changed.get<0>().erase(p.get());
                m_dirty |= scene_dirty::reattach | scene_dirty::commit | scene_dirty::emitters;
            }
            break;
        case scenix::transforms_changed:
            // A moving camera also moves every place centred on it.
            if (p->get_path() == camera)
                mark_camera_followers();
            if (auto it = m_instances.get<0>().find(p.get()); it != m_instances.get<0>().end()) {
                (*it)->changes |= record_change::transform;
                m_changed.insert(*it);
                m_dirty |= scene_dirty::transforms | scene_dirty::commit |
                           ((*it)->emissive ? scene_dirty::emitters : 0u);
            }
            break;
        case scenix::params_changed:
            if (is_emissive_instance(*p))
                m_dirty |= scene_dirty::emitters;
            // The record for a changed child sits at the child's parent path; that record re-reads
            // its children's parameters.
            if (auto parent = find_record(scenix::parent_path(p->get_path()))) {
                parent->changes |= record_change::params;
                m_changed.insert(parent);
                if (parent->emissive)
                    m_dirty |= scene_dirty::emitters;
            }
            break;
        case scenix::children_changed:
            if (auto parent = find_record(scenix::parent_path(p->get_path()))) {
                parent->changes |= record_change::children;
                m_changed.insert(parent);
            }
            break;
        default:
            break;
        }
    }
}

const plexo::iptr<i_instance_t>& scene_t::get_object(std::uint32_t id) const
{
    // A reference is returned, so a missing or empty id needs an object that outlives the call.
    static const plexo::iptr<i_instance_t> none;
    if (id >= m_attached.size() || !m_attached[id])
        return none;
    return m_attached[id]->object;
}

bool scene_t::has_lights() const
{
    // Lights exist when the environment has weight or the light sampler's root has positive power.
    return m_environment_weight > 0 || (m_light_sampler && m_light_sampler->root_info.power > 0);
}

plexo::iptr<i_instance_t> scene_t::find_object(const std::vector<plexo::ustring>& path) const
{
    const auto record = find_record(path);
    return record ? record->object : nullptr;
}

plexo::iptr<i_camera_t> scene_t::get_camera()
{
    // Empty if the camera path has no record, the record is not built yet, or its object is not a
    // camera.
    return plexo::iptr<i_camera_t>::query(find_object(m_graph->get_current_camera_path()), iid_camera);
}

gilext::tiled_levels_t scene_t::get_image_levels(const plexo::any_map& params,
                                                 const plexo::iptr<plexo::i_unknown_t>& node)
{
    // Any exception from the cache or the image yields empty levels instead of propagating.
    try {
        plexo::iptr<i_image_t> image;
        m_cache->get_image(image, node, params);
        return image ? image->get_levels() : gilext::tiled_levels_t{};
    } catch (...) {
        return {};
    }
}

std::shared_ptr<scenix::path_node_t> scene_t::get_path_node(std::uint32_t id, std::uint32_t geometry) const
{
    // id picks the attached instance and geometry picks its path node, matching the halves of the
    // ids kept in path_node_ids_t.
    return m_attached[id]->object->get_path_nodes()[geometry];
}

} // namespace VORTA_NS
