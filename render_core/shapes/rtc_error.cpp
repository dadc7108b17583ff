/*
 * Turns a device's pending Embree error into std::bad_alloc for out-of-memory and rtc_error_t
 * otherwise.
 */
#include "shapes/rtc_error.h"

#include <new>

namespace VORTA_NS {

void check_rtc_error(RTCDevice device)
{
    const RTCError code = rtcGetDeviceError(device);
    if (code == RTC_ERROR_NONE)
        return;
    if (code == RTC_ERROR_OUT_OF_MEMORY)
        throw std::bad_alloc();
    throw rtc_error_t(int(code));
}

} // namespace VORTA_NS
