/*
 * Wraps a shared std::istream as a reference-counted i_istream_t. create builds the component,
 * query_interface hands out its i_istream_t view, and read forwards to the stream.
 */
#include "plexo/basic_istream.h"

#include <stdexcept>

namespace plexo {

bool basic_istream_t::create(const iptr<i_unknown_t>& outer, boost::shared_ptr<std::istream> stream,
                             const guid_t& iid, void** out)
{
    clear_out(out);
    // *out has already been cleared, so refusing aggregation returns false with nothing handed
    // out.
    if (outer)
        return false;
    if (!stream)
        throw std::runtime_error("basic_istream_t::create: null stream");
    // The temporary iptr holds the only reference during the query, so a failed query destroys the
    // object when self leaves scope.
    const auto self = iptr<basic_istream_t>(new basic_istream_t(std::move(stream)));
    return self->query_interface(iid, out);
}

basic_istream_t::basic_istream_t(boost::shared_ptr<std::istream> stream) : m_stream(std::move(stream)) {}

bool basic_istream_t::query_interface(const guid_t& iid, void** out)
{
    clear_out(out);
    if (iid == iid_unknown || iid == iid_istream)
        return answer<i_istream_t>(out, this);
    return false;
}

long basic_istream_t::add_ref() { return m_count.increment(); }

long basic_istream_t::release()
{
    const long n = m_count.decrement();
    // The object deletes itself at zero, so the count is returned from a local.
    if (n == 0)
        delete this;
    return n;
}

std::size_t basic_istream_t::read(void* data, std::size_t size)
{
    m_stream->read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    // Only badbit is an error. At the end of the file gcount gives the shorter count, and a zero
    // tells callers the stream is done.
    if (m_stream->bad())
        throw std::runtime_error("stream read failed");
    return static_cast<std::size_t>(m_stream->gcount());
}

} // namespace plexo
