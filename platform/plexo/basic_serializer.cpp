/*
 * One serializer class works in two modes: a writer holds only an output stream, and a reader
 * holds an input stream and an optional factory. An object travels as its class id followed by
 * whatever its save writes, and the nil id marks a null object. Reading reverses this by creating
 * the class through the factory and calling load. The two create functions check their arguments,
 * then pass the new object to hand_out, which keeps it alive while it is queried.
 */
#include "plexo/basic_serializer.h"

#include <stdexcept>

namespace plexo {
namespace {

// The all-zero id is reserved to mean no object, and no class may use it.
const guid_t nil_id{};

class serializer_t final : public i_serializer_t {
public:
    serializer_t(iptr<i_ostream_t> out, iptr<i_istream_t> in, iptr<i_object_factory_t> factory, int version)
        : m_out(std::move(out)), m_in(std::move(in)), m_factory(std::move(factory)), m_version(version)
    {
    }

    bool query_interface(const guid_t& iid, void** out) override
    {
        clear_out(out);
        if (iid == iid_unknown || iid == iid_serializer)
            return answer<i_serializer_t>(out, this);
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

    int version() override { return m_version; }

    void write(const void* data, std::size_t size) override
    {
        // Writers are built with a null input stream and readers with a null output stream, so
        // using the wrong direction throws.
        if (!m_out)
            throw std::runtime_error("serializer: this serializer reads, it cannot write");
        m_out->write(data, size);
    }

    void read(void* data, std::size_t size) override
    {
        if (!m_in)
            throw std::runtime_error("serializer: this serializer writes, it cannot read");
        // Unlike a raw stream read, this keeps asking until every byte arrives, and it treats a
        // zero-byte read as a truncated stream. A 16-byte id delivered as 10 then 6 bytes takes
        // two calls.
        std::size_t got = 0;
        while (got < size) {
            const std::size_t n = m_in->read(static_cast<std::uint8_t*>(data) + got, size - got);
            if (n == 0)
                throw std::runtime_error("serializer: unexpected end of stream");
            got += n;
        }
    }

    void write_object(const iptr<i_serializable_t>& object) override
    {
        // A null object writes only the 16 nil bytes, with no payload.
        if (!object) {
            write(nil_id.bytes.data(), nil_id.bytes.size());
            return;
        }
        const guid_t clsid = object->class_id();
        // A nil class id would read back as a null object and strand the payload behind it, so it
        // is refused.
        if (clsid == nil_id)
            throw std::runtime_error("serializer: an object's class id must not be the nil id");
        write(clsid.bytes.data(), clsid.bytes.size());
        // The object writes its own fields through this serializer, so nested objects come back
        // into write_object.
        object->save(*this);
    }

    iptr<i_unknown_t> read_object() override
    {
        guid_t clsid;
        read(clsid.bytes.data(), clsid.bytes.size());
        // A nil id means a null object was written, so nothing further is read for it.
        if (clsid == nil_id)
            return {};
        if (!m_factory)
            throw std::runtime_error("serializer: no object factory to create class " + clsid.str());
        iptr<i_serializable_t> object;
        // Both a false return and a null result count as failure, so load never runs on nothing.
        if (!m_factory->create_instance(clsid, {}, iid_serializable, object.out()) || !object)
            throw std::runtime_error("serializer: no serializable class " + clsid.str());
        object->load(*this);
        return iptr<i_unknown_t>::query(object, iid_unknown);
    }

private:
    ref_count_t m_count;
    iptr<i_ostream_t> m_out;
    iptr<i_istream_t> m_in;
    iptr<i_object_factory_t> m_factory;
    int m_version;
};

bool hand_out(serializer_t* created, const guid_t& iid, void** out)
{
    // Wrapping the raw pointer in an iptr gives the object its first reference. If query_interface
    // fails, the object is destroyed when self leaves scope.
    const iptr<serializer_t> self(created);
    return self->query_interface(iid, out);
}

} // namespace

bool basic_serializer_t::create_writer(const iptr<i_unknown_t>& outer, const iptr<i_ostream_t>& stream, int version,
                                       const guid_t& iid, void** out)
{
    clear_out(out);
    if (outer)
        return false;
    if (!stream)
        throw std::runtime_error("basic_serializer_t::create_writer: null stream");
    // A writer has no input stream and no factory, so read and read_object throw on it.
    return hand_out(new serializer_t(stream, nullptr, nullptr, version), iid, out);
}

bool basic_serializer_t::create_reader(const iptr<i_unknown_t>& outer, const iptr<i_istream_t>& stream,
                                       const iptr<i_object_factory_t>& factory, int version, const guid_t& iid,
                                       void** out)
{
    clear_out(out);
    if (outer)
        return false;
    if (!stream)
        throw std::runtime_error("basic_serializer_t::create_reader: null stream");
    // The factory may be null here; read_object checks it only when a non-nil id arrives.
    return hand_out(new serializer_t(nullptr, stream, factory, version), iid, out);
}

} // namespace plexo
