#pragma once

// The Embree geometry a shape owns: its release, its commit and its build. A build that
// runs out of Embree or host memory (std::bad_alloc) leaves error 1 on the device and a
// committed empty user geometry in place, so that the scene renders without the shape;
// any other failure leaves no geometry and propagates.

#include "vorta_ns.h"

#include "base/i_device.h"
#include "rtc/embree.h"

#include <new>

namespace VORTA_NS {

// Releases `geometry`, if any, and clears it.
void release_rtc_geometry(RTCGeometry& geometry) noexcept;

// Commits `geometry`, if any.
void commit_rtc_geometry(RTCGeometry geometry);

// After running out of memory: `geometry` released, error 1 on the device and an empty
// user geometry in its place.
void install_empty_rtc_geometry(i_device_t& device, RTCGeometry& geometry);

// Runs make(), which builds `geometry`, with the failure handling above.
template <class Make>
void build_rtc_geometry(i_device_t& device, RTCGeometry& geometry, Make&& make)
{
    try {
        make();
    } catch (const std::bad_alloc&) {
        install_empty_rtc_geometry(device, geometry);
    } catch (...) {
        release_rtc_geometry(geometry);
        throw;
    }
}

} // namespace VORTA_NS
