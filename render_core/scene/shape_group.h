#pragma once

#include "vorta_ns.h"

#include "scene/i_rtc_scene.h"
#include "scene/i_shape_group.h"

#include <vector>

namespace VORTA_NS {

// The shapes of one geometry set in one Embree scene (flag 8: filters come with the
// query arguments). Built once by its maker; equal geometry sets share one group.
class shape_group_t final : public i_shape_group_t, public i_rtc_scene_t {
public:
    // Takes a reference to each shape; the group is not built yet.
    static void create(plexo::iptr<i_shape_group_t>& out, const shape_list& shapes);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    const shape_list& get_shapes() override { return m_shapes; }
    void fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) override;
    std::uint64_t memory_size() override { return m_memory_size; }

    void build(i_device_t& device) override;
    void release_scene() override;
    RTCScene get_scene() override { return m_rtc_scene; }
    void commit() override;

private:
    explicit shape_group_t(const shape_list& shapes);
    ~shape_group_t() override;

    void detach_shapes() noexcept;

    shape_list m_shapes;
    RTCScene m_rtc_scene = nullptr;
    // Ids attached by the last build. A shape shared with other groups is rebuilt by each
    // of them, so its current geometry need not be the one attached here.
    std::vector<unsigned> m_attached;
    std::uint64_t m_memory_size = 0;
    long m_count = 0;
};

} // namespace VORTA_NS
