/*
 * Implements key_not_found and a reference-counted i_uany_map_t. Its map is set once at
 * construction and afterwards only read, and make_uany_map is the one way to create it.
 */
#include "plexo/any_map.h"

namespace plexo {

key_not_found::key_not_found(const ustring& key)
    : std::runtime_error("key not found in any_map: " + key.string()), m_key(key)
{
}

key_not_found::~key_not_found() = default;

namespace {

class uany_map_t final : public i_uany_map_t {
public:
    explicit uany_map_t(any_map values) : m_values(std::move(values)) {}

    bool query_interface(const guid_t& iid, void** out) override
    {
        clear_out(out);
        if (iid == iid_unknown || iid == iid_uany_map)
            return answer<i_uany_map_t>(out, this);
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        // The object deletes itself when the last reference goes, so the count is returned from a
        // local and no member is touched afterwards.
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }
    const any_map& get() const override { return m_values; }

private:
    ref_count_t m_count;
    any_map m_values;
};

} // namespace

iptr<i_uany_map_t> make_uany_map(any_map values)
{
    return iptr<i_uany_map_t>(new uany_map_t(std::move(values)));
}

} // namespace plexo
