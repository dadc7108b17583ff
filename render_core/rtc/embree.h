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

namespace rtc_detail {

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
    rtc_detail::query_context c(args);
    ::rtcIntersect1(scene, c.get(), rayhit);
}

inline void rtcIntersect4(const int* valid, RTCScene scene, RTCRayHit4* rayhit, RTCIntersectArguments* args = nullptr)
{
    rtc_detail::query_context c(args);
    ::rtcIntersect4(valid, scene, c.get(), rayhit);
}

inline void rtcIntersect8(const int* valid, RTCScene scene, RTCRayHit8* rayhit, RTCIntersectArguments* args = nullptr)
{
    rtc_detail::query_context c(args);
    ::rtcIntersect8(valid, scene, c.get(), rayhit);
}

inline void rtcIntersect16(const int* valid, RTCScene scene, RTCRayHit16* rayhit, RTCIntersectArguments* args = nullptr)
{
    rtc_detail::query_context c(args);
    ::rtcIntersect16(valid, scene, c.get(), rayhit);
}

inline void rtcOccluded1(RTCScene scene, RTCRay* ray, RTCOccludedArguments* args = nullptr)
{
    rtc_detail::query_context c(args);
    ::rtcOccluded1(scene, c.get(), ray);
}

inline void rtcOccluded4(const int* valid, RTCScene scene, RTCRay4* ray, RTCOccludedArguments* args = nullptr)
{
    rtc_detail::query_context c(args);
    ::rtcOccluded4(valid, scene, c.get(), ray);
}

inline void rtcOccluded8(const int* valid, RTCScene scene, RTCRay8* ray, RTCOccludedArguments* args = nullptr)
{
    rtc_detail::query_context c(args);
    ::rtcOccluded8(valid, scene, c.get(), ray);
}

inline void rtcOccluded16(const int* valid, RTCScene scene, RTCRay16* ray, RTCOccludedArguments* args = nullptr)
{
    rtc_detail::query_context c(args);
    ::rtcOccluded16(valid, scene, c.get(), ray);
}

// A user geometry's candidate hit goes through the geometry's and the query's filters.
inline void rtcInvokeIntersectFilterFromGeometry(const RTCIntersectFunctionNArguments* args,
                                                 const RTCFilterFunctionNArguments* filter_args)
{
    ::rtcFilterIntersection(args, filter_args);
}

inline void rtcInvokeOccludedFilterFromGeometry(const RTCOccludedFunctionNArguments* args,
                                                const RTCFilterFunctionNArguments* filter_args)
{
    ::rtcFilterOcclusion(args, filter_args);
}

// Embree 3 calls a geometry's filter functions whenever they are set; this switch of
// Embree 4 has nothing to do.
inline void rtcSetGeometryEnableFilterFunctionFromArguments(RTCGeometry, bool) {}

} // namespace VORTA_NS
