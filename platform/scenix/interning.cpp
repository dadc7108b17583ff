#include "scenix/interning.h"

#include "plexo/any_compare.h"

#include <atomic>
#include <mutex>
#include <set>

namespace scenix {

namespace {

class interned_map_t;

// Orders table entries, and looks values up, by their maps.
struct by_values {
    using is_transparent = void;
    bool operator()(const interned_map_t* a, const interned_map_t* b) const;
    bool operator()(const interned_map_t* a, const any_map& b) const;
};

class table_t {
public:
    map_ptr find_or_insert(any_map values);
    void drop(interned_map_t* map) noexcept;
    std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.size();
    }

private:
    mutable std::mutex m_mutex;
    std::set<interned_map_t*, by_values> m_entries;
};

// Never destroyed: maps released during static destruction still find it.
table_t& table()
{
    static table_t* t = new table_t;
    return *t;
}

class interned_map_t final : public plexo::i_uany_map_t {
public:
    explicit interned_map_t(any_map values) : m_values(std::move(values)) {}

    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == plexo::iid_uany_map)
            return plexo::answer<plexo::i_uany_map_t>(out, this);
        return false;
    }
    long add_ref() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    long release() override
    {
        const long n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0)
            table().drop(this);
        return n;
    }
    const any_map& get() const override { return m_values; }

    // A new reference unless the object is already on its way out (count 0); called
    // under the table's lock, so a dying object is never brought back.
    bool try_add_ref() noexcept
    {
        long n = m_count.load(std::memory_order_relaxed);
        while (n > 0)
            if (m_count.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel))
                return true;
        return false;
    }

private:
    any_map m_values;
    std::atomic<long> m_count{0};
};

bool by_values::operator()(const interned_map_t* a, const interned_map_t* b) const { return plexo::any_map_less(a->get(), b->get()); }
bool by_values::operator()(const interned_map_t* a, const any_map& b) const { return plexo::any_map_less(a->get(), b); }

map_ptr table_t::find_or_insert(any_map values)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.lower_bound(values);
    if (it != m_entries.end() && !plexo::any_map_less(values, (*it)->get())) {
        if ((*it)->try_add_ref())
            return map_ptr::adopt(*it);
        it = m_entries.erase(it); // dying: its own drop will find it gone
    }
    auto* fresh = new interned_map_t(std::move(values));
    map_ptr held(fresh);
    m_entries.insert(it, fresh);
    return held;
}

void table_t::drop(interned_map_t* map) noexcept
{
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_entries.find(map); it != m_entries.end() && *it == map)
            m_entries.erase(it);
    }
    delete map;
}

} // namespace

// True when any_compare can order every value of the map. Comparing the map with itself
// visits every value (nested maps and vectors too) and throws where a value of an
// unregistered type would have to be compared with one of its own type; maps that pass
// never make the table's comparisons throw.
bool orderable(const any_map& values)
{
    try {
        plexo::any_map_less(values, values);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

map_ptr intern_map(any_map values)
{
    if (!orderable(values))
        return plexo::make_uany_map(std::move(values));
    return table().find_or_insert(std::move(values));
}

map_ptr intern_map(const map_ptr& map)
{
    if (!map || dynamic_cast<interned_map_t*>(map.get()))
        return map;
    return intern_map(map->get());
}

std::size_t interned_map_count() { return table().size(); }

} // namespace scenix
