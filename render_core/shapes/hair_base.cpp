/*
 * Implements the shared curve-shape plumbing. make_geometry maps the stored curve type to an
 * Embree type, trims and checks the arrays, then creates the geometry that release_geometry,
 * commit and fill_surface_record work on.
 */
#include "shapes/hair_base.h"

#include "ids.h"
#include "shapes/geometry_build.h"

#include <iostream>

namespace VORTA_NS {

hair_base_t::~hair_base_t() { release_geometry(); }

void hair_base_t::fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record)
{
    fill_curve_record(m_geometry, m_rtc_type, curve_arrays(), ray, hit, record);
}

void hair_base_t::release_geometry() { release_rtc_geometry(m_geometry); }

void hair_base_t::commit() { commit_rtc_geometry(m_geometry); }

void hair_base_t::make_geometry(RTCDevice device, std::uint32_t mask)
{
    const int type = curve_rtc_type(m_curve_type);
    // An unknown name returns without geometry, and m_rtc_type keeps its previous value.
    if (type < 0)
        return;
    m_rtc_type = type;
    // Drops the optional arrays this type does not read before they are checked and shared.
    const curve_arrays_ref_t arrays = arrays_for_type(type, curve_arrays());
    // Embree reads whatever an index selects: such arrays never reach it.
    if (const std::string fault = check_curve_arrays(type, arrays); !fault.empty()) {
        std::cout << "Hair skipped: " << fault << std::endl;
        return;
    }
    m_geometry = make_curve_geometry(device, type, static_cast<i_rtc_geometry_t*>(this), mask, m_filter_source, arrays);
}

void hair_base_t::install_empty_geometry(i_device_t& device) { install_empty_rtc_geometry(device, m_geometry); }

} // namespace VORTA_NS
