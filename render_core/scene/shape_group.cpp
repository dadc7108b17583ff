/*
 * Holds a list of shapes as one Embree scene. build makes a new scene, attaches each shape's
 * Embree geometry under the shape's own list index and commits. That index comes back as the hit's
 * geomID, which fill_surface_record uses to pick the shape. Attached ids are remembered so
 * release_scene can detach them before releasing the scene, both on rebuild and on destruction.
 */
#include "scene/shape_group.h"

#include "ids.h"
#include "shapes/i_rtc_geometry.h"

namespace VORTA_NS {

void shape_group_t::create(plexo::iptr<i_shape_group_t>& out, const shape_list& shapes)
{
    out = plexo::iptr<i_shape_group_t>(new shape_group_t(shapes));
}

shape_group_t::shape_group_t(const shape_list& shapes) : m_shapes(shapes)
{
    // The memory size is summed once here over the non-empty shapes and is not recomputed by
    // build.
    for (const auto& shape : m_shapes)
        if (shape)
            m_memory_size += shape->memory_size();
}

shape_group_t::~shape_group_t() { release_scene(); }

bool shape_group_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_shape_group)
        return plexo::answer(out, static_cast<i_shape_group_t*>(this));
    if (iid == iid_rtc_scene)
        return plexo::answer(out, static_cast<i_rtc_scene_t*>(this));
    return false;
}

long shape_group_t::add_ref() { return plexo::atomic_increment(m_count); }

long shape_group_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    if (n == 0)
        delete this;
    return n;
}

void shape_group_t::fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record)
{
    m_shapes[hit.geomID]->fill_surface_record(ray, hit, record);
}

void shape_group_t::build(i_device_t& device)
{
    release_scene();
    m_rtc_scene = rtcNewScene(device.get_rtc_device());
    rtcSetSceneFlags(m_rtc_scene, RTC_SCENE_FLAG_FILTER_FUNCTION_IN_ARGUMENTS);
    for (std::size_t i = 0; i < m_shapes.size(); ++i) {
        auto geometry = plexo::iptr<i_rtc_geometry_t>::query(m_shapes[i], iid_rtc_geometry);
        if (!geometry)
            continue;
        geometry->build(device);
        // A shape whose geometry builds to nothing leaves a gap at id i, so later ids do not
        // shift.
        if (RTCGeometry g = geometry->get_geometry()) {
            rtcAttachGeometryByID(m_rtc_scene, g, unsigned(i));
            m_attached.push_back(unsigned(i));
        }
    }
    rtcCommitScene(m_rtc_scene);
}

void shape_group_t::detach_shapes() noexcept
{
    for (unsigned id : m_attached)
        rtcDetachGeometry(m_rtc_scene, id);
    m_attached.clear();
}

void shape_group_t::release_scene()
{
    if (!m_rtc_scene)
        return;
    detach_shapes();
    rtcReleaseScene(m_rtc_scene);
    m_rtc_scene = nullptr;
}

void shape_group_t::commit()
{
    if (m_rtc_scene)
        rtcCommitScene(m_rtc_scene);
}

} // namespace VORTA_NS
