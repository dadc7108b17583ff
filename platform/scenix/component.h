#pragma once

// The common body of our components: one reference count for all interfaces; the first
// interface also answers plexo's iid_unknown. `answers` pairs every further id with its
// interface. Internal to the library.

#include "plexo/unknown.h"

namespace scenix::detail {

template <class Primary, class... Others>
class component_t : public Primary, public Others... {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown)
            return plexo::answer<Primary>(out, this);
        void* sub = find_interface(iid);
        if (!sub)
            return false;
        add_ref();
        *out = sub;
        return true;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }

protected:
    // The sub-object for iid, or null; never adds a reference.
    virtual void* find_interface(const plexo::guid_t& iid) = 0;

    template <class I>
    void* as() noexcept
    {
        return static_cast<I*>(this);
    }

private:
    plexo::ref_count_t m_count;
};

} // namespace scenix::detail
