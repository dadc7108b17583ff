/*
 * Small helpers that release, commit or replace a shape's Embree geometry handle; release and
 * commit do nothing when the handle is null.
 */
#include "shapes/geometry_build.h"

#include "base/empty_user_geometry.h"

#include <utility>

namespace VORTA_NS {

void release_rtc_geometry(RTCGeometry& geometry) noexcept
{
    // std::exchange clears the caller's handle before the release, so a second call finds null and
    // does nothing.
    if (geometry)
        rtcReleaseGeometry(std::exchange(geometry, nullptr));
}

void commit_rtc_geometry(RTCGeometry geometry)
{
    if (geometry)
        rtcCommitGeometry(geometry);
}

void install_empty_rtc_geometry(i_device_t& device, RTCGeometry& geometry)
{
    release_rtc_geometry(geometry);
    device.record_error(1);
    geometry = make_empty_user_geometry(device.get_rtc_device());
}

} // namespace VORTA_NS
