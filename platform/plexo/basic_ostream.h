#pragma once

#include "plexo/export.h"
#include "plexo/stream.h"

#include <boost/shared_ptr.hpp>

#include <ostream>

namespace plexo {

// A shared standard output stream as an i_ostream_t component. The component holds a
// reference to the stream, so the stream lives as long as the last of its holders.
class PLEXO_API basic_ostream_t final : public i_ostream_t {
public:
    // Wraps `stream` and asks the new component for `iid` into *out (whatever *out held
    // is released first); true on success. The component cannot be aggregated: a
    // non-null `outer` creates nothing and returns false. A null stream throws
    // std::runtime_error.
    static bool create(const iptr<i_unknown_t>& outer, boost::shared_ptr<std::ostream> stream, const guid_t& iid,
                       void** out);

    bool query_interface(const guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;
    void write(const void* data, std::size_t size) override;
    void flush() override;

private:
    explicit basic_ostream_t(boost::shared_ptr<std::ostream> stream);

    ref_count_t m_count;
    boost::shared_ptr<std::ostream> m_stream;
};

} // namespace plexo
