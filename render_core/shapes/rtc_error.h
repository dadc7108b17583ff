#pragma once

// Embree errors as exceptions. After every Embree call of a build the device's error is
// read: out-of-memory becomes std::bad_alloc (which the shape builds turn into an empty
// geometry), any other error an rtc_error_t carrying Embree's code.

#include "vorta_ns.h"

#include "rtc/embree.h"

#include <exception>

namespace VORTA_NS {

class rtc_error_t : public std::exception {
public:
    explicit rtc_error_t(int code) noexcept : m_code(code) {}
    int code() const noexcept { return m_code; }
    const char* what() const noexcept override { return "Unknown exception"; }

private:
    int m_code;
};

// Reads (and so clears) the device's pending error: nothing for RTC_ERROR_NONE,
// std::bad_alloc for RTC_ERROR_OUT_OF_MEMORY, rtc_error_t otherwise.
void check_rtc_error(RTCDevice device);

} // namespace VORTA_NS
