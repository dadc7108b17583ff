#pragma once

// Embree 3.13 under the Embree 4 query API. The rest of the core writes queries the
// Embree 4 way (arguments structs with flags, a query context and an argument filter);
// the few calls that differ from Embree 3 are mapped here and nowhere else:
//  - rtcIntersect1/4/8/16 and rtcOccluded1/4/8/16 take the arguments last, optional;
//  - RTCRayQueryContext (instance stack) is Embree 3's intersect context;
//  - the coherent flag travels in the arguments and lands on the context;
//  - an argument filter becomes the context's filter, which Embree 3 calls for every
//    geometry (as Embree 4 does with RTC_RAY_QUERY_FLAG_INVOKE_ARGUMENT_FILTER); as in
//    Embree 4, the scene must be made with RTC_SCENE_FLAG_FILTER_FUNCTION_IN_ARGUMENTS;
//  - user geometries hand hits to the filters with rtcInvoke*FilterFromGeometry.
// Everything else (devices, scenes, geometries, buffers, error and memory monitors)
// has the same calls in both versions and is used from <embree3/rtcore.h> directly.

#include "vorta_ns.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <cmath>
#include <cstddef>

namespace VORTA_NS {

// The ray-and-hit record of every query: one instance level, 80 bytes.
static_assert(RTC_MAX_INSTANCE_LEVEL_COUNT == 1, "hit records carry exactly one instance level");
static_assert(sizeof(RTCRay) == 48 && alignof(RTCRay) == 16);
static_assert(sizeof(RTCHit) == 32 && offsetof(RTCHit, primID) == 20 && offsetof(RTCHit, geomID) == 24 &&
              offsetof(RTCHit, instID) == 28);
static_assert(sizeof(RTCRayHit) == 80 && offsetof(RTCRayHit, hit) == 48);

enum RTCRayQueryFlags : unsigned {
    RTC_RAY_QUERY_FLAG_NONE = 0,
    RTC_RAY_QUERY_FLAG_INCOHERENT = 0,
    RTC_RAY_QUERY_FLAG_COHERENT = 1u << 0,
    RTC_RAY_QUERY_FLAG_INVOKE_ARGUMENT_FILTER = 1u << 1,
};

// Scenes whose queries may carry an argument filter.
constexpr RTCSceneFlags RTC_SCENE_FLAG_FILTER_FUNCTION_IN_ARGUMENTS = RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION;

enum RTCFeatureFlags : unsigned {
    RTC_FEATURE_FLAG_NONE = 0,
    RTC_FEATURE_FLAG_ALL = 0xffffffffu,
};

using RTCRayQueryContext = RTCIntersectContext;

inline void rtcInitRayQueryContext(RTCRayQueryContext* context) { rtcInitIntersectContext(context); }

struct RTCIntersectArguments {
    RTCRayQueryFlags flags;
    RTCFeatureFlags feature_mask;
    RTCRayQueryContext* context;
    RTCFilterFunctionN filter;
    RTCIntersectFunctionN intersect;
};

struct RTCOccludedArguments {
    RTCRayQueryFlags flags;
    RTCFeatureFlags feature_mask;
    RTCRayQueryContext* context;
    RTCFilterFunctionN filter;
    RTCOccludedFunctionN occluded;
};

inline void rtcInitIntersectArguments(RTCIntersectArguments* args)
{
    *args = {RTC_RAY_QUERY_FLAG_INCOHERENT, RTC_FEATURE_FLAG_ALL, nullptr, nullptr, nullptr};
}

inline void rtcInitOccludedArguments(RTCOccludedArguments* args)
{
    *args = {RTC_RAY_QUERY_FLAG_INCOHERENT, RTC_FEATURE_FLAG_ALL, nullptr, nullptr, nullptr};
}

// Checked queries, for tests: while a handler is set, every ray on its way to Embree is
// checked and each fault goes to the handler, which records it or aborts (filter rays are
// checked inside Embree, which no exception may cross). Embree reads the whole record, and
// a field left unset shows only now and then: the time, say, only where motion blur reads
// it. Checked: finite origin and direction, a finite near >= 0, a time in [0, 1], flags 0,
// a mask on a ray meant to hit, and no hit ids left in a closest-hit record. A far below
// the near is allowed: the sensors mark a ray they cannot make so, and Embree skips it.
// Without a handler a query costs one relaxed load.
using ray_fault_handler_t = void (*)(const char* fault);
inline std::atomic<ray_fault_handler_t> ray_fault_handler{nullptr};

namespace rtc_detail {

inline bool finite3(float x, float y, float z) noexcept
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// The first fault of ray i of an N-wide record, or null.
inline const char* ray_fault(RTCRayN* r, unsigned N, unsigned i) noexcept
{
    if (!finite3(RTCRayN_org_x(r, N, i), RTCRayN_org_y(r, N, i), RTCRayN_org_z(r, N, i)) ||
        !finite3(RTCRayN_dir_x(r, N, i), RTCRayN_dir_y(r, N, i), RTCRayN_dir_z(r, N, i)))
        return "ray origin or direction not finite";
    const float time = RTCRayN_time(r, N, i);
    if (!(time >= 0.0f && time <= 1.0f))
        return "ray time outside [0, 1]";
    const float tnear = RTCRayN_tnear(r, N, i), tfar = RTCRayN_tfar(r, N, i);
    if (!(tnear >= 0.0f && std::isfinite(tnear)) || std::isnan(tfar))
        return "ray near not finite and >= 0, or far not a number";
    if (RTCRayN_flags(r, N, i) != 0)
        return "ray flags not 0";
    if (tnear <= tfar && RTCRayN_mask(r, N, i) == 0)
        return "ray mask 0";
    return nullptr;
}

inline const char* hit_fault(RTCHitN* h, unsigned N, unsigned i) noexcept
{
    if (RTCHitN_geomID(h, N, i) != RTC_INVALID_GEOMETRY_ID || RTCHitN_instID(h, N, i, 0) != RTC_INVALID_GEOMETRY_ID)
        return "hit ids not reset before a closest-hit query";
    return nullptr;
}

// Checks the rays of an N-wide record whose valid entry is -1 (all of them without `valid`).
inline void check_rays(const int* valid, unsigned N, RTCRayN* rays, RTCHitN* hits)
{
    const ray_fault_handler_t handler = ray_fault_handler.load(std::memory_order_relaxed);
    if (!handler) [[likely]]
        return;
    for (unsigned i = 0; i < N; ++i) {
        if (valid && valid[i] != -1)
            continue;
        const char* fault = ray_fault(rays, N, i);
        if (!fault && hits)
            fault = hit_fault(hits, N, i);
        if (fault)
            handler(fault);
    }
}

template <class RayHit>
void check_ray_hits(const int* valid, unsigned N, RayHit* rayhit)
{
    auto* r = reinterpret_cast<RTCRayHitN*>(rayhit);
    check_rays(valid, N, RTCRayHitN_RayN(r, N), RTCRayHitN_HitN(r, N));
}

template <class Ray>
void check_rays(const int* valid, unsigned N, Ray* ray)
{
    check_rays(valid, N, reinterpret_cast<RTCRayN*>(ray), nullptr);
}

// The Embree 3 context of one query: the caller's context (or a fresh one) with the
// query's coherence and filter. Embree 4 callers keep their own data behind the context
// pointer, so the caller's context object itself is used when one is given.
class query_context {
public:
    template <class Args>
    explicit query_context(const Args* args)
    {
        m_context = args && args->context ? args->context : &m_own;
        if (m_context == &m_own)
            rtcInitIntersectContext(&m_own);
        if (args) {
            m_context->flags = (args->flags & RTC_RAY_QUERY_FLAG_COHERENT) ? RTC_INTERSECT_CONTEXT_FLAG_COHERENT
                                                                           : RTC_INTERSECT_CONTEXT_FLAG_INCOHERENT;
            if (args->filter)
                m_context->filter = args->filter;
        }
    }
    RTCIntersectContext* get() const noexcept { return m_context; }

private:
    RTCIntersectContext m_own;
    RTCIntersectContext* m_context;
};

} // namespace rtc_detail

inline void rtcIntersect1(RTCScene scene, RTCRayHit* rayhit, RTCIntersectArguments* args = nullptr)
{
    rtc_detail::check_ray_hits(nullptr, 1, rayhit);
    rtc_detail::query_context c(args);
    ::rtcIntersect1(scene, c.get(), rayhit);
}

inline void rtcIntersect4(const int* valid, RTCScene scene, RTCRayHit4* rayhit, RTCIntersectArguments* args = nullptr)
{
    rtc_detail::check_ray_hits(valid, 4, rayhit);
    rtc_detail::query_context c(args);
    ::rtcIntersect4(valid, scene, c.get(), rayhit);
}

inline void rtcIntersect8(const int* valid, RTCScene scene, RTCRayHit8* rayhit, RTCIntersectArguments* args = nullptr)
{
    rtc_detail::check_ray_hits(valid, 8, rayhit);
    rtc_detail::query_context c(args);
    ::rtcIntersect8(valid, scene, c.get(), rayhit);
}

inline void rtcIntersect16(const int* valid, RTCScene scene, RTCRayHit16* rayhit, RTCIntersectArguments* args = nullptr)
{
    rtc_detail::check_ray_hits(valid, 16, rayhit);
    rtc_detail::query_context c(args);
    ::rtcIntersect16(valid, scene, c.get(), rayhit);
}

inline void rtcOccluded1(RTCScene scene, RTCRay* ray, RTCOccludedArguments* args = nullptr)
{
    rtc_detail::check_rays(nullptr, 1, ray);
    rtc_detail::query_context c(args);
    ::rtcOccluded1(scene, c.get(), ray);
}

inline void rtcOccluded4(const int* valid, RTCScene scene, RTCRay4* ray, RTCOccludedArguments* args = nullptr)
{
    rtc_detail::check_rays(valid, 4, ray);
    rtc_detail::query_context c(args);
    ::rtcOccluded4(valid, scene, c.get(), ray);
}

inline void rtcOccluded8(const int* valid, RTCScene scene, RTCRay8* ray, RTCOccludedArguments* args = nullptr)
{
    rtc_detail::check_rays(valid, 8, ray);
    rtc_detail::query_context c(args);
    ::rtcOccluded8(valid, scene, c.get(), ray);
}

inline void rtcOccluded16(const int* valid, RTCScene scene, RTCRay16* ray, RTCOccludedArguments* args = nullptr)
{
    rtc_detail::check_rays(valid, 16, ray);
    rtc_detail::query_context c(args);
    ::rtcOccluded16(valid, scene, c.get(), ray);
}

// A user geometry's candidate hit goes through the geometry's and the query's filters.
inline void rtcInvokeIntersectFilterFromGeometry(const RTCIntersectFunctionNArguments* args,
                                                 const RTCFilterFunctionNArguments* filter_args)
{
    rtc_detail::check_rays(filter_args->valid, filter_args->N, filter_args->ray, nullptr);
    ::rtcFilterIntersection(args, filter_args);
}

inline void rtcInvokeOccludedFilterFromGeometry(const RTCOccludedFunctionNArguments* args,
                                                const RTCFilterFunctionNArguments* filter_args)
{
    rtc_detail::check_rays(filter_args->valid, filter_args->N, filter_args->ray, nullptr);
    ::rtcFilterOcclusion(args, filter_args);
}

// Embree 3 calls a geometry's filter functions whenever they are set; this switch of
// Embree 4 has nothing to do.
inline void rtcSetGeometryEnableFilterFunctionFromArguments(RTCGeometry, bool) {}

} // namespace VORTA_NS
