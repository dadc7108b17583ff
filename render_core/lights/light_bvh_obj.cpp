#include "lights/light_bvh_obj.h"

#include "plexo/atomic.h"
#include "render_api/ids.h"

namespace VORTA_NS {

void light_bvh_obj_t::create(plexo::iptr<vorta::i_object_t>& out)
{
    auto* object = new light_bvh_obj_t();
    out = plexo::iptr<vorta::i_object_t>(static_cast<detail::object_face_t*>(object));
}

bool light_bvh_obj_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::i_unknown_t* answer = nullptr;
    if (iid == vorta::iid_object)
        answer = static_cast<detail::object_face_t*>(this);
    else if (iid == vorta::iid_light_bvh)
        answer = static_cast<vorta::i_light_bvh_t*>(this);

    // The new reference is taken before the old one is let go: the out pointer may hold
    // the last reference to this very object.
    if (answer)
        answer->add_ref();
    auto* old = static_cast<plexo::i_unknown_t*>(*out);
    *out = answer;
    if (old)
        old->release();
    return answer != nullptr;
}

long light_bvh_obj_t::add_ref() { return plexo::atomic_increment(m_count); }

long light_bvh_obj_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    if (n == 0)
        delete this;
    return n;
}

} // namespace VORTA_NS
