#include "shapes/hair_base.h"

#include "base/empty_user_geometry.h"
#include "ids.h"

#include <iostream>
#include <utility>

namespace VORTA_NS {

hair_base_t::~hair_base_t() { release_geometry(); }

bool hair_base_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_shape)
        return plexo::answer(out, static_cast<i_shape_t*>(this));
    if (iid == iid_rtc_geometry)
        return plexo::answer(out, static_cast<i_rtc_geometry_t*>(this));
    return false;
}

long hair_base_t::add_ref() { return plexo::atomic_increment(m_count); }

long hair_base_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    if (n == 0)
        delete this;
    return n;
}

void hair_base_t::fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record)
{
    fill_curve_record(m_geometry, m_rtc_type, curve_arrays(), ray, hit, record);
}

void hair_base_t::release_geometry()
{
    if (m_geometry)
        rtcReleaseGeometry(std::exchange(m_geometry, nullptr));
}

void hair_base_t::commit()
{
    if (m_geometry)
        rtcCommitGeometry(m_geometry);
}

void hair_base_t::make_geometry(RTCDevice device, std::uint32_t mask)
{
    const int type = curve_rtc_type(m_curve_type);
    if (type < 0)
        return;
    m_rtc_type = type;
    const curve_arrays_ref_t arrays = arrays_for_type(type, curve_arrays());
    // Embree reads whatever an index selects: such arrays never reach it.
    if (const std::string fault = check_curve_arrays(type, arrays); !fault.empty()) {
        std::cout << "Hair skipped: " << fault << std::endl;
        return;
    }
    m_geometry = make_curve_geometry(device, type, static_cast<i_rtc_geometry_t*>(this), mask, m_filter_source, arrays);
}

void hair_base_t::install_empty_geometry(i_device_t& device)
{
    release_geometry();
    device.record_error(1);
    m_geometry = make_empty_user_geometry(device.get_rtc_device());
}

} // namespace VORTA_NS
