/*
 * Wraps a shared std::ostream as a reference-counted i_ostream_t. Its write and flush forward to
 * the stream and turn any stream failure into std::runtime_error.
 */
#include "plexo/basic_ostream.h"

#include <stdexcept>

namespace plexo {

bool basic_ostream_t::create(const iptr<i_unknown_t>& outer, boost::shared_ptr<std::ostream> stream,
                             const guid_t& iid, void** out)
{
    clear_out(out);
    // *out is already cleared, so a refused aggregation leaves nothing handed out.
    if (outer)
        return false;
    if (!stream)
        throw std::runtime_error("basic_ostream_t::create: null stream");
    // Holding the new object while it is asked: a failed query destroys it again.
    const auto self = iptr<basic_ostream_t>(new basic_ostream_t(std::move(stream)));
    return self->query_interface(iid, out);
}

basic_ostream_t::basic_ostream_t(boost::shared_ptr<std::ostream> stream) : m_stream(std::move(stream)) {}

bool basic_ostream_t::query_interface(const guid_t& iid, void** out)
{
    clear_out(out);
    if (iid == iid_unknown || iid == iid_ostream)
        return answer<i_ostream_t>(out, this);
    return false;
}

long basic_ostream_t::add_ref() { return m_count.increment(); }

long basic_ostream_t::release()
{
    const long n = m_count.decrement();
    // The object deletes itself when the count reaches zero, so the count is returned from a
    // local, since the members are gone by then.
    if (n == 0)
        delete this;
    return n;
}

void basic_ostream_t::write(const void* data, std::size_t size)
{
    m_stream->write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Any failure state counts here, unlike the reading side, which checks only badbit. A stream
    // that has failed keeps failing until its state is cleared.
    if (!*m_stream)
        throw std::runtime_error("stream write failed");
}

void basic_ostream_t::flush()
{
    m_stream->flush();
    // A failed flush throws, so buffered bytes that could not be delivered are not passed over in
    // silence.
    if (!*m_stream)
        throw std::runtime_error("stream flush failed");
}

} // namespace plexo
