#pragma once

// The common body of the path-guiding debug objects: an i_object_t face kept apart from
// the i_object_t inside the tree interface (two sub-objects), an atomic reference count,
// and query_interface answering iid_object and the tree's own id.

#include "vorta_ns.h"

#include "render_api/i_object.h"
#include "render_api/ids.h"

#include "plexo/unknown.h"

namespace VORTA_NS::path_guiding {

struct object_face_t : vorta::i_object_t {};

// I: the tree interface; Derived: the final class. Derived forwards its three
// i_unknown_t operations of both faces to the ones here.
template <class Derived, class I>
class debug_object_t : public object_face_t, public I {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::i_unknown_t* answer = nullptr;
        if (iid == vorta::iid_object)
            answer = static_cast<object_face_t*>(this);
        else if (iid == Derived::interface_id())
            answer = static_cast<I*>(this);
        // The new reference comes first: *out may hold the last reference to this object.
        if (answer)
            answer->add_ref();
        auto* old = static_cast<plexo::i_unknown_t*>(*out);
        *out = answer;
        if (old)
            old->release();
        return answer != nullptr;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete static_cast<Derived*>(this);
        return n;
    }

    // The primary face with one reference.
    plexo::iptr<vorta::i_object_t> as_object()
    {
        return plexo::iptr<vorta::i_object_t>(static_cast<object_face_t*>(this));
    }
    plexo::iptr<I> as_interface() { return plexo::iptr<I>(static_cast<I*>(this)); }

protected:
    debug_object_t() = default;
    ~debug_object_t() override = default;

private:
    plexo::ref_count_t m_count;
};

} // namespace VORTA_NS::path_guiding
