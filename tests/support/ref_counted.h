#pragma once

// The reference counting of a test component: add_ref and release over a
// plexo::ref_count_t, deleting the object with its last reference. A test class derives
// from ref_counted<its interfaces...>, creates itself with new and answers
// query_interface itself.

#include "plexo/unknown.h"

namespace test_support {

template <class... Interfaces>
class ref_counted : public Interfaces... {
public:
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }

private:
    plexo::ref_count_t m_count;
};

} // namespace test_support
