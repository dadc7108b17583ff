#pragma once

#include "vorta_ns.h"

#include "render_api/i_object.h"

namespace VORTA_NS {

namespace detail {
// The object's i_object_t face, kept apart from the i_object_t inside i_light_bvh_t so that
// the two interfaces are two sub-objects.
struct object_face_t : vorta::i_object_t {};
} // namespace detail

// The debug object behind the name "light bvh": a list of boxes for the viewport to draw.
// Immutable after creation, so any thread may read it; the count is atomic.
class light_bvh_obj_t final : public detail::object_face_t, public vorta::i_light_bvh_t {
public:
    // out receives a new object with an empty box list, holding one reference.
    static void create(plexo::iptr<vorta::i_object_t>& out);

    // iid_object gives the i_object_t face, iid_light_bvh the i_light_bvh_t face; every
    // other id (iid_unknown included) gives false and a null out pointer.
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    const vorta::box_list& get_boxes() const override { return m_boxes; }

private:
    light_bvh_obj_t() = default;
    ~light_bvh_obj_t() = default;

    vorta::box_list m_boxes;
    long m_count = 0;
};

} // namespace VORTA_NS
