#pragma once

// The render device: owns the Embree device of the build, makes render scenes and
// renderers, keeps the first error a build recorded.

#include "base/i_device.h"
#include "vorta_ns.h"

#include "render_api/i_device.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace VORTA_NS {

class device_t final : public vorta::i_device_t, public VORTA_NS::i_device_t {
public:
    // A new device with one reference held by the result.
    static plexo::iptr<VORTA_NS::i_device_t> create();

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    plexo::iptr<vorta::i_scene_t> create_scene(const plexo::iptr<scenix::i_scenix_t>& graph) override;
    plexo::iptr<vorta::i_renderer_t> create_renderer(const plexo::any_map& params,
                                                     const plexo::iptr<vorta::i_scene_t>& scene) override;
    int take_error() override;

    RTCDevice get_rtc_device() override { return m_rtc_device; }
    std::int64_t get_memory_usage() override { return m_memory_usage.load(std::memory_order_relaxed); }
    void record_error(int code) override;
    void clear_error() override;

    // The line Embree errors are reported with: "Embree: NAME (message) ".
    static std::string error_line(int code, const char* message);

private:
    device_t();
    ~device_t() override;

    static void on_error(void* user, RTCError code, const char* message);
    static bool on_memory(void* user, ssize_t bytes, bool post);

    plexo::ref_count_t m_count;
    RTCDevice m_rtc_device = nullptr;
    std::atomic<std::int64_t> m_memory_usage{0};
    std::atomic<int> m_error{0};
};

} // namespace VORTA_NS
