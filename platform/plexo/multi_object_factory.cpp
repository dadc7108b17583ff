/*
 * Makes one factory out of several. create copies the non-null members of a set into a new
 * factory_set_t and queries it for the requested interface. The new object's create_instance then
 * asks each member in the set's pointer order and stops at the first that succeeds.
 */
#include "plexo/multi_object_factory.h"

#include <vector>

namespace plexo {
namespace {

class factory_set_t final : public i_object_factory_t {
public:
    explicit factory_set_t(const std::set<iptr<i_object_factory_t>>& factories)
    {
        for (const auto& f : factories)
            if (f)
                m_factories.push_back(f);
    }

    bool query_interface(const guid_t& iid, void** out) override
    {
        clear_out(out);
        if (iid == iid_unknown || iid == iid_object_factory)
            return answer<i_object_factory_t>(out, this);
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }

    bool create_instance(const guid_t& clsid, const iptr<i_unknown_t>& outer, const guid_t& iid,
                         void** out) override
    {
        clear_out(out);
        // *out was cleared above, and a member that declines leaves it null, so each member starts
        // from an empty out pointer.
        for (const auto& f : m_factories)
            if (f->create_instance(clsid, outer, iid, out))
                return true;
        return false;
    }

private:
    ref_count_t m_count;
    std::vector<iptr<i_object_factory_t>> m_factories; // immutable after construction
};

} // namespace

bool multi_object_factory_t::create(const iptr<i_unknown_t>& outer,
                                    const std::set<iptr<i_object_factory_t>>& factories, const guid_t& iid,
                                    void** out)
{
    clear_out(out);
    if (outer)
        return false;
    // self holds the first reference, and a successful query adds a second for *out. Once self
    // goes, the caller owns the object alone; after a failed query, self's release drops the count
    // to 0 and deletes it.
    const iptr<factory_set_t> self(new factory_set_t(factories));
    return self->query_interface(iid, out);
}

} // namespace plexo
