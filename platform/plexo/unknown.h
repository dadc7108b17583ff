#pragma once

#include "plexo/atomic.h"
#include "plexo/export.h"
#include "plexo/guid.h"

#include <compare>
#include <concepts>
#include <cstddef>
#include <utility>

namespace plexo {

// The base of every component interface. The four operations keep this slot order.
// query_interface rules, the same in every class:
//  1. a pointer already in *out is released and *out cleared, whatever the outcome;
//  2. on a matching id *out receives that interface's sub-object with one added reference;
//  3. otherwise false, *out stays null. It never throws.
struct i_unknown_t {
    virtual ~i_unknown_t() = default;
    virtual bool query_interface(const guid_t& iid, void** out) = 0;
    virtual long add_ref() = 0;
    virtual long release() = 0;
};

PLEXO_API extern const guid_t iid_unknown;
PLEXO_API extern const guid_t iid_istream;
PLEXO_API extern const guid_t iid_ostream;
PLEXO_API extern const guid_t iid_serializable;
PLEXO_API extern const guid_t iid_serializer;
PLEXO_API extern const guid_t iid_object_factory;
PLEXO_API extern const guid_t iid_uany_map;

// Rule 1 of query_interface: drop whatever *out holds.
inline void clear_out(void** out) noexcept
{
    if (*out) {
        static_cast<i_unknown_t*>(*out)->release();
        *out = nullptr;
    }
}

// Rule 2: hand out a sub-object with one added reference.
template <class I>
inline bool answer(void** out, I* sub_object) noexcept
{
    sub_object->add_ref();
    *out = sub_object;
    return true;
}

// Owns one reference to an interface pointer.
template <class T>
class iptr {
public:
    iptr() noexcept = default;
    iptr(std::nullptr_t) noexcept {}
    // Takes a new reference to p.
    explicit iptr(T* p) noexcept : m_p(p) { if (m_p) m_p->add_ref(); }
    iptr(const iptr& o) noexcept : iptr(o.m_p) {}
    iptr(iptr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    // Conversions go only from a derived interface to its base; any other change of
    // interface goes through query.
    template <class U>
        requires std::convertible_to<U*, T*>
    iptr(const iptr<U>& o) noexcept : iptr(static_cast<T*>(o.get())) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    iptr(iptr<U>&& o) noexcept : m_p(o.detach()) {}
    ~iptr() { reset(); }

    iptr& operator=(const iptr& o) noexcept
    {
        iptr(o).swap(*this);
        return *this;
    }
    iptr& operator=(iptr&& o) noexcept
    {
        iptr(std::move(o)).swap(*this);
        return *this;
    }
    iptr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    // Adopts p without adding a reference (p's reference now belongs to this iptr).
    static iptr adopt(T* p) noexcept
    {
        iptr r;
        r.m_p = p;
        return r;
    }

    void reset() noexcept
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->release();
    }
    T* detach() noexcept { return std::exchange(m_p, nullptr); }
    void swap(iptr& o) noexcept { std::swap(m_p, o.m_p); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // The address to hand a query_interface or a factory as its out pointer.
    void** out() noexcept { return reinterpret_cast<void**>(&m_p); }

    // A new iptr filled by the source's query_interface with iid; null when the source
    // is null or does not answer iid.
    template <class U>
    static iptr query(const iptr<U>& source, const guid_t& iid) noexcept { return query(source.get(), iid); }
    template <class U>
    static iptr query(U* source, const guid_t& iid) noexcept
    {
        iptr r;
        if (source)
            source->query_interface(iid, r.out());
        return r;
    }

    friend bool operator==(const iptr& a, const iptr& b) noexcept { return a.m_p == b.m_p; }
    friend bool operator==(const iptr& a, std::nullptr_t) noexcept { return a.m_p == nullptr; }
    // Pointer order, so that iptrs can be kept in ordered sets (a set of factories).
    friend std::strong_ordering operator<=>(const iptr& a, const iptr& b) noexcept
    {
        return std::compare_three_way{}(a.m_p, b.m_p);
    }

private:
    T* m_p = nullptr;
};

// The common body of a component's reference count; the object deletes itself at 0.
// Classes with several interfaces forward every sub-object's three operations here.
class ref_count_t {
public:
    long increment() noexcept { return atomic_increment(m_count); }
    long decrement() noexcept { return atomic_decrement(m_count); }
    long count() const noexcept { return m_count; }

private:
    long m_count = 0;
};

} // namespace plexo
