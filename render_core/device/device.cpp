/*
 * Wraps one Embree device. The constructor creates it and hooks its error and memory callbacks,
 * which print errors to standard output and sum allocation deltas into a counter. Scenes and
 * renderers are made with this object passed in as their internal device interface. The object
 * lives by an intrusive reference count that deletes it at zero. The first recorded error is kept
 * until take_error or clear_error resets it.
 */
#include "device/device.h"

#include "base/i_scene.h"
#include "ids.h"
#include "renderer/renderer.h"
#include "scene/scene.h"
#include "sys/worker_threads.h"

#include "render_api/ids.h"

#include <iostream>

namespace VORTA_NS {

namespace {

const char* error_name(int code)
{
    switch (code) {
    case RTC_ERROR_UNKNOWN:
        return "RTC_ERROR_UNKNOWN";
    case RTC_ERROR_INVALID_ARGUMENT:
        return "RTC_ERROR_INVALID_ARGUMENT";
    case RTC_ERROR_INVALID_OPERATION:
        return "RTC_ERROR_INVALID_OPERATION";
    case RTC_ERROR_OUT_OF_MEMORY:
        return "RTC_ERROR_OUT_OF_MEMORY";
    case RTC_ERROR_UNSUPPORTED_CPU:
        return "RTC_ERROR_UNSUPPORTED_CPU";
    case RTC_ERROR_CANCELLED:
        return "RTC_ERROR_CANCELLED";
    default:
        return "invalid error code";
    }
}

} // namespace

// A null message leaves empty parentheses, e.g. "Embree: RTC_ERROR_OUT_OF_MEMORY () ".
std::string device_t::error_line(int code, const char* message)
{
    return std::string("Embree: ") + error_name(code) + " (" + (message ? message : "") + ") ";
}

// RTC_ERROR_NONE is ignored, so the constructor can pass its creation status through here
// unconditionally.
void device_t::on_error(void*, RTCError code, const char* message)
{
    if (code != RTC_ERROR_NONE)
        std::cout << error_line(code, message) << std::endl;
}

// bytes is negative for frees, so the counter holds net usage. Returning true lets every
// allocation go ahead.
bool device_t::on_memory(void* user, ssize_t bytes, bool)
{
    static_cast<device_t*>(user)->m_memory_usage.fetch_add(bytes, std::memory_order_relaxed);
    return true;
}

device_t::device_t()
{
    m_rtc_device = rtcNewDevice("");
    std::cout << "Embree Version: "
              << (m_rtc_device ? rtcGetDeviceProperty(m_rtc_device, RTC_DEVICE_PROPERTY_VERSION) : 0) << std::endl;
    // Reports any error that device creation left. The callbacks need a device, so a failed
    // creation gets none.
    on_error(nullptr, rtcGetDeviceError(m_rtc_device), nullptr);
    if (m_rtc_device) {
        rtcSetDeviceErrorFunction(m_rtc_device, &device_t::on_error, this);
        rtcSetDeviceMemoryMonitorFunction(m_rtc_device, &device_t::on_memory, this);
    }
}

device_t::~device_t()
{
    if (m_rtc_device)
        rtcReleaseDevice(m_rtc_device);
    // The loader may unload the build (and the threading library with it) as soon as its
    // device is gone. Workers that cannot be finished because some other thread still holds
    // the scheduler keep the build loaded instead.
    if (!sys::finish_worker_threads())
        sys::keep_module_loaded();
}

plexo::iptr<VORTA_NS::i_device_t> device_t::create() { return plexo::iptr<VORTA_NS::i_device_t>(new device_t); }

bool device_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == vorta::iid_device)
        return plexo::answer<vorta::i_device_t>(out, this);
    if (iid == VORTA_NS::iid_device)
        return plexo::answer<VORTA_NS::i_device_t>(out, this);
    return false;
}

long device_t::add_ref() { return m_count.increment(); }

// n is kept in a local, so nothing of the object is touched after delete.
long device_t::release()
{
    const long n = m_count.decrement();
    if (n == 0)
        delete this;
    return n;
}

plexo::iptr<vorta::i_scene_t> device_t::create_scene(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    // A null graph yields an empty result instead of a scene.
    if (!graph)
        return {};
    return scene_t::create(plexo::iptr<VORTA_NS::i_device_t>(static_cast<VORTA_NS::i_device_t*>(this)), graph);
}

plexo::iptr<vorta::i_renderer_t> device_t::create_renderer(const plexo::any_map& params,
                                                           const plexo::iptr<vorta::i_scene_t>& scene)
{
    auto internal_scene = plexo::iptr<VORTA_NS::i_scene_t>::query(scene, VORTA_NS::iid_scene);
    auto renderer = renderer_t::create(plexo::iptr<VORTA_NS::i_device_t>(static_cast<VORTA_NS::i_device_t*>(this)),
                                       params, internal_scene);
    return plexo::iptr<vorta::i_renderer_t>::query(renderer, vorta::iid_renderer);
}

// The exchange reads and clears in one step, so each recorded error is taken once.
int device_t::take_error() { return m_error.exchange(0, std::memory_order_acq_rel); }

void device_t::record_error(int code)
{
    // This succeeds only while no error is stored, so the first code wins and later ones are
    // dropped until the error is taken or cleared.
    int none = 0;
    m_error.compare_exchange_strong(none, code, std::memory_order_acq_rel);
}

void device_t::clear_error() { m_error.store(0, std::memory_order_release); }

} // namespace VORTA_NS
