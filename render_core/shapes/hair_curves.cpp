/*
 * Turns the seven curve arrays into an Embree curve geometry and hit records back into surface
 * records. curve_rtc_type maps a primitive-type name through a fixed table. arrays_for_type trims
 * the optional arrays the type does not read, and check_curve_arrays bounds-checks the indices.
 * make_curve_geometry then shares the arrays with Embree without copying them. fill_curve_record
 * interpolates that geometry's vertex buffer at a hit, so the arrays must stay alive and unchanged
 * while the geometry exists.
 */
#include "shapes/hair_curves.h"

#include "ids.h"
#include "shapes/i_rtc_filter.h"
#include "shapes/i_rtc_geometry.h"
#include "shapes/rtc_error.h"

#include "scenix/params.h"

#include <algorithm>
#include <map>
#include <utility>

namespace VORTA_NS {

namespace {

namespace sp = scenix::params;

// Built once on first use; each entry pairs a parameter name with its Embree geometry type, and
// curve_rtc_type looks names up here.
const std::map<plexo::ustring, int>& curve_type_table()
{
    static const std::map<plexo::ustring, int> table{
        {sp::_linear_flat_, RTC_GEOMETRY_TYPE_FLAT_LINEAR_CURVE},
        {sp::_linear_cone_, RTC_GEOMETRY_TYPE_CONE_LINEAR_CURVE},
        {sp::_linear_round_, RTC_GEOMETRY_TYPE_ROUND_LINEAR_CURVE},
        {sp::_bezier_flat_, RTC_GEOMETRY_TYPE_FLAT_BEZIER_CURVE},
        {sp::_bezier_normal_oriented_, RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_BEZIER_CURVE},
        {sp::_bezier_round_, RTC_GEOMETRY_TYPE_ROUND_BEZIER_CURVE},
        {sp::_bspline_flat_, RTC_GEOMETRY_TYPE_FLAT_BSPLINE_CURVE},
        {sp::_bspline_normal_oriented_, RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_BSPLINE_CURVE},
        {sp::_bspline_round_, RTC_GEOMETRY_TYPE_ROUND_BSPLINE_CURVE},
        {sp::_hermite_flat_, RTC_GEOMETRY_TYPE_FLAT_HERMITE_CURVE},
        {sp::_hermite_normal_oriented_, RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_HERMITE_CURVE},
        {sp::_hermite_round_, RTC_GEOMETRY_TYPE_ROUND_HERMITE_CURVE},
        {sp::_catmull_rom_flat_, RTC_GEOMETRY_TYPE_FLAT_CATMULL_ROM_CURVE},
        {sp::_catmull_rom_normal_oriented_, RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_CATMULL_ROM_CURVE},
        {sp::_catmull_rom_round_, RTC_GEOMETRY_TYPE_ROUND_CATMULL_ROM_CURVE},
    };
    return table;
}

// Control points one segment reads, starting at its index: two for linear and Hermite
// segments (a Hermite segment takes its tangents at the same two points), four otherwise.
std::uint64_t points_per_segment(int rtc_type) noexcept
{
    switch (rtc_type) {
    case RTC_GEOMETRY_TYPE_FLAT_LINEAR_CURVE:
    case RTC_GEOMETRY_TYPE_CONE_LINEAR_CURVE:
    case RTC_GEOMETRY_TYPE_ROUND_LINEAR_CURVE:
    case RTC_GEOMETRY_TYPE_FLAT_HERMITE_CURVE:
    case RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_HERMITE_CURVE:
    case RTC_GEOMETRY_TYPE_ROUND_HERMITE_CURVE:
        return 2;
    default:
        // Bézier, B-spline and Catmull-Rom segments read four consecutive points, and so does any
        // type not listed above.
        return 4;
    }
}

template <class T>
void share(RTCGeometry geometry, RTCDevice device, RTCBufferType type, RTCFormat format, std::span<const T> array)
{
    // Embree is given sizeof(T) as the stride, so only 16- or 4-byte element types compile; vec3fa
    // fills 16 bytes, of which FLOAT3 reads the first three floats.
    static_assert(sizeof(T) == 16 || sizeof(T) == 4);
    // Slot 0, byte offset 0, one item per element; Embree keeps the pointer, so the array must
    // outlive the geometry.
    rtcSetSharedGeometryBuffer(geometry, type, 0, format, array.data(), 0, sizeof(T), array.size());
    // Turns a device error from this call into an exception at once (std::bad_alloc or
    // rtc_error_t), before any further setup.
    check_rtc_error(device);
}

void set_filters(RTCGeometry geometry, RTCDevice device, const plexo::iptr<plexo::i_unknown_t>& filter_source)
{
    // A source that does not answer i_rtc_filter_t installs no filter functions.
    auto filter = plexo::iptr<i_rtc_filter_t>::query(filter_source, iid_rtc_filter);
    if (!filter)
        return;
    // Each filter is set only when the source supplies one, so either the intersect or the
    // occluded filter may be missing.
    if (RTCFilterFunctionN f = filter->intersect_filter()) {
        rtcSetGeometryIntersectFilterFunction(geometry, f);
        check_rtc_error(device);
    }
    if (RTCFilterFunctionN f = filter->occluded_filter()) {
        rtcSetGeometryOccludedFilterFunction(geometry, f);
        check_rtc_error(device);
    }
}

// The three Hermite types are the only ones that keep tangent arrays in arrays_for_type.
bool uses_tangents(int rtc_type) noexcept
{
    return rtc_type == RTC_GEOMETRY_TYPE_FLAT_HERMITE_CURVE || rtc_type == RTC_GEOMETRY_TYPE_ROUND_HERMITE_CURVE ||
           rtc_type == RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_HERMITE_CURVE;
}

bool uses_normals(int rtc_type) noexcept
{
    return rtc_type == RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_BEZIER_CURVE ||
           rtc_type == RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_BSPLINE_CURVE ||
           rtc_type == RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_HERMITE_CURVE ||
           rtc_type == RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_CATMULL_ROM_CURVE;
}

bool uses_normal_derivatives(int rtc_type) noexcept
{
    return rtc_type == RTC_GEOMETRY_TYPE_NORMAL_ORIENTED_HERMITE_CURVE;
}

void set_curve_buffers(RTCGeometry geometry, RTCDevice device, const curve_arrays_ref_t& a)
{
    // Vertices and indices are always shared; the optional arrays are shared only when non-empty,
    // which after arrays_for_type means the curve type reads them.
    share(geometry, device, RTC_BUFFER_TYPE_VERTEX, RTC_FORMAT_FLOAT4, a.vertices);
    if (!a.tangents.empty())
        share(geometry, device, RTC_BUFFER_TYPE_TANGENT, RTC_FORMAT_FLOAT4, a.tangents);
    if (!a.normals.empty())
        share(geometry, device, RTC_BUFFER_TYPE_NORMAL, RTC_FORMAT_FLOAT3, a.normals);
    if (!a.normal_derivatives.empty())
        share(geometry, device, RTC_BUFFER_TYPE_NORMAL_DERIVATIVE, RTC_FORMAT_FLOAT3, a.normal_derivatives);
    share(geometry, device, RTC_BUFFER_TYPE_INDEX, RTC_FORMAT_UINT, a.indices);
}

} // namespace

curve_arrays_ref_t arrays_for_type(int rtc_type, curve_arrays_ref_t arrays) noexcept
{
    // The arrays arrive by value, so clearing a span here leaves the caller's spans untouched; for
    // example, _bezier_round_ keeps only vertices, curve uvs, indices and curve ids.
    if (!uses_tangents(rtc_type))
        arrays.tangents = {};
    if (!uses_normals(rtc_type))
        arrays.normals = {};
    if (!uses_normal_derivatives(rtc_type))
        arrays.normal_derivatives = {};
    return arrays;
}

int curve_rtc_type(const plexo::ustring& name)
{
    const auto& table = curve_type_table();
    const auto it = table.find(name);
    return it == table.end() ? -1 : it->second;
}

bool is_flat_curve(int rtc_type) noexcept
{
    return rtc_type == RTC_GEOMETRY_TYPE_FLAT_LINEAR_CURVE || rtc_type == RTC_GEOMETRY_TYPE_FLAT_BEZIER_CURVE ||
           rtc_type == RTC_GEOMETRY_TYPE_FLAT_BSPLINE_CURVE || rtc_type == RTC_GEOMETRY_TYPE_FLAT_HERMITE_CURVE ||
           rtc_type == RTC_GEOMETRY_TYPE_FLAT_CATMULL_ROM_CURVE;
}

std::uint64_t curve_memory_size(const curve_arrays_ref_t& a) noexcept
{
    // Example: 100 vertices, 100 tangents, 10 curve uvs, 50 indices and 50 curve ids give 16·200 +
    // 8·10 + 4·50 + 4·50 = 3680 bytes.
    const std::uint64_t vectors = a.vertices.size() + a.tangents.size() + a.normals.size() +
                                  a.normal_derivatives.size();
    return 16 * vectors + 8 * std::uint64_t(a.curve_uvs.size()) + 4 * std::uint64_t(a.indices.size()) +
           4 * std::uint64_t(a.curve_ids.size());
}

std::string check_curve_arrays(int rtc_type, const curve_arrays_ref_t& a)
{
    // Without indices there are no segments, so nothing can be read out of bounds.
    if (a.indices.empty())
        return {};
    // The last control point any segment reads.
    const std::uint64_t last = std::uint64_t(*std::max_element(a.indices.begin(), a.indices.end())) +
                               points_per_segment(rtc_type) - 1;
    // Builds the message naming the last point read and the array it lies beyond.
    auto outside = [&](std::size_t count, const char* what) {
        return "segments read control point " + std::to_string(last) + " of " + std::to_string(count) + " " + what;
    };
    // Only the largest index matters, because each segment reads consecutive points from its own
    // index. Example: a Catmull-Rom type whose largest index is 96 reads up to point 99, so 99
    // vertices fail and 100 pass. The 64-bit sum keeps the largest 32-bit index plus 3 from
    // wrapping.
    if (last >= a.vertices.size())
        return outside(a.vertices.size(), "vertices");
    // Optional arrays are checked only when present; empty ones are never shared, so Embree cannot
    // read them.
    if (!a.tangents.empty() && last >= a.tangents.size())
        return outside(a.tangents.size(), "tangents");
    if (!a.normals.empty() && last >= a.normals.size())
        return outside(a.normals.size(), "normals");
    if (!a.normal_derivatives.empty() && last >= a.normal_derivatives.size())
        return outside(a.normal_derivatives.size(), "normal derivatives");
    return {};
}

RTCGeometry make_curve_geometry(RTCDevice device, int rtc_type, i_rtc_geometry_t* self, std::uint32_t mask,
                                const plexo::iptr<plexo::i_unknown_t>& filter_source, const curve_arrays_ref_t& arrays)
{
    // The type comes from curve_rtc_type, and the first check in the try block covers this
    // creation.
    RTCGeometry geometry = rtcNewGeometry(device, RTCGeometryType(rtc_type));
    try {
        check_rtc_error(device);
        // Every call is checked at once, so a failure is reported by the call that caused it
        // rather than at the commit.
        rtcSetGeometryUserData(geometry, self);
        check_rtc_error(device);
        // Lets a filter function passed in the intersect or occluded arguments run for this
        // geometry.
        rtcSetGeometryEnableFilterFunctionFromArguments(geometry, true);
        check_rtc_error(device);
        rtcSetGeometryMask(geometry, mask);
        check_rtc_error(device);
        set_filters(geometry, device, filter_source);
        set_curve_buffers(geometry, device, arrays);
        // The geometry is returned committed and ready to attach to a scene.
        rtcCommitGeometry(geometry);
        check_rtc_error(device);
    } catch (...) {
        // Any exception from the checks releases the partly made handle so nothing leaks, and the
        // exception then goes on to the caller.
        if (geometry)
            rtcReleaseGeometry(geometry);
        throw;
    }
    return geometry;
}

void fill_curve_record(RTCGeometry geometry, int rtc_type, const curve_arrays_ref_t& arrays, const RTCRay& ray,
                       const RTCHit& hit, surface_record_t& record)
{
    using simd::float4;
    // Flat ribbons are treated as facing the ray, so their normal is the reversed ray direction;
    // the other types use Embree's geometric normal made unit.
    const float4 n = is_flat_curve(rtc_type) ? simd::normalize3(float4(-ray.dir_x, -ray.dir_y, -ray.dir_z, 0.0f))
                                             : simd::normalize3(float4(hit.Ng_x, hit.Ng_y, hit.Ng_z, 0.0f));

    alignas(16) float P[4] = {0, 0, 0, 0};
    alignas(16) float dPdu[4] = {0, 0, 0, 0};
    // Evaluates the vertex buffer at the hit's segment and u: P gets the position and dPdu the
    // derivative along the curve. Asking for only 3 floats leaves out the radius in the fourth.
    rtcInterpolate1(geometry, hit.primID, hit.u, hit.v, RTC_BUFFER_TYPE_VERTEX, 0, P, dPdu, nullptr, 3);

    float uv[2] = {0.0f, 0.0f};
    // Both lookups are bounds-checked, so missing or short curve-id or uv arrays give uv (0, 0)
    // instead of an out-of-range read.
    if (!arrays.curve_uvs.empty() && hit.primID < arrays.curve_ids.size()) {
        const std::uint32_t curve = arrays.curve_ids[hit.primID];
        if (curve < arrays.curve_uvs.size()) {
            uv[0] = arrays.curve_uvs[curve][0];
            uv[1] = arrays.curve_uvs[curve][1];
        }
    }

    // (s, t, n) right-handed, s along the curve.
    const float4 t = simd::normalize3(simd::cross3(n, float4(dPdu[0], dPdu[1], dPdu[2], 0.0f)));
    // t is perpendicular to both n and the curve direction; s = t × n is unit because t and n are
    // unit and perpendicular, and it lies along the curve direction with its n component removed.
    const float4 s = simd::cross3(t, n);

    // Reset first so that fields not set below keep their defaults; the shading normal equals the
    // geometric one because curves carry no interpolated normal here.
    record = surface_record_t{};
    record.u = hit.u;
    record.v = hit.v;
    record.p = float4(P[0], P[1], P[2], 0.0f);
    record.ng = n;
    record.uv = float4(uv[0], uv[1], 0.0f, 0.0f);
    record.s = s;
    record.t = t;
    record.ns = n;
    record.prim_id = hit.primID;
}

} // namespace VORTA_NS
