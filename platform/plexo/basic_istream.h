#pragma once

#include "plexo/export.h"
#include "plexo/stream.h"

#include <boost/shared_ptr.hpp>

#include <istream>

namespace plexo {

// A shared standard input stream as an i_istream_t component; see basic_ostream_t.
class PLEXO_API basic_istream_t final : public i_istream_t {
public:
    // As basic_ostream_t::create.
    static bool create(const iptr<i_unknown_t>& outer, boost::shared_ptr<std::istream> stream, const guid_t& iid,
                       void** out);

    bool query_interface(const guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;
    std::size_t read(void* data, std::size_t size) override;

private:
    explicit basic_istream_t(boost::shared_ptr<std::istream> stream);

    ref_count_t m_count;
    boost::shared_ptr<std::istream> m_stream;
};

} // namespace plexo
