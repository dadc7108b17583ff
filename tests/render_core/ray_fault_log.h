#pragma once

// While a ray_fault_log lives, the checked queries of rtc/embree.h report here every ray
// they find incomplete on its way to Embree, from any thread.

#include "rtc/embree.h"

#include <atomic>

class ray_fault_log {
public:
    ray_fault_log()
    {
        take();
        VORTA_NS::ray_fault_handler.store(&record);
    }
    ~ray_fault_log() { VORTA_NS::ray_fault_handler.store(nullptr); }
    ray_fault_log(const ray_fault_log&) = delete;
    ray_fault_log& operator=(const ray_fault_log&) = delete;

    // The first fault reported since the last take.
    const char* first_fault() const { return first.load() ? first.load() : "none"; }
    // The number of faults reported since the last take; starts counting again.
    int take()
    {
        first = nullptr;
        return faults.exchange(0);
    }

private:
    static void record(const char* fault)
    {
        const char* none = nullptr;
        first.compare_exchange_strong(none, fault);
        ++faults;
    }
    static inline std::atomic<int> faults{0};
    static inline std::atomic<const char*> first{nullptr};
};
