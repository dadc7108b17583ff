/*
 * Writes settings and an object tree through a serializer writer into a stream and reads them back
 * through a reader that creates objects with a combined factory. node_t saves its parameter map
 * and then its child through the serializer, and load reads them back in that same order, noting
 * the reader's version. node_factory_t creates node_t for a single class id and counts every
 * request; both_factories joins two of them through multi_object_factory_t. pipe_t gives writer
 * and reader the same shared stringstream, so whatever the writer produced the reader consumes,
 * and each test lets the writer go out of scope before building a reader.
 */
#include "plexo/any_map_io.h"
#include "plexo/basic_istream.h"
#include "plexo/basic_ostream.h"
#include "plexo/basic_serializer.h"
#include "plexo/multi_object_factory.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using plexo::any_map;
using plexo::guid_t;
using plexo::iptr;

// The two class ids are served by the same node_t type, each by its own factory, so the id written
// with an object decides which factory must create it.
const guid_t clsid_node = plexo::parse_guid("{5E5E5E5E-0000-4000-8000-000000000001}");
const guid_t clsid_light = plexo::parse_guid("{5E5E5E5E-0000-4000-8000-000000000002}");
const guid_t iid_node = plexo::parse_guid("{5E5E5E5E-0000-4000-8000-0000000000AA}");

// A small scene-graph-like object: a parameter map and one optional child.
class node_t final : public plexo::i_serializable_t {
public:
    // clear_out runs first, so every refused id leaves *out null; the node, serializable and
    // unknown ids all get the same interface pointer.
    bool query_interface(const guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == plexo::iid_serializable || iid == iid_node)
            return plexo::answer<plexo::i_serializable_t>(out, this);
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    // Deletes the object when the count reaches zero and returns the new count.
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }
    guid_t class_id() override { return m_clsid; }
    // load reads in this order, so changing the order here without changing it there breaks every
    // saved node.
    void save(plexo::i_serializer_t& out) override
    {
        plexo::serialize(params, iptr<plexo::i_serializer_t>(&out));
        out.write_object(child);
    }
    void load(plexo::i_serializer_t& in) override
    {
        // The reader's version, which can differ from the writer's: the first test writes with 7
        // and expects 9 here.
        seen_version = in.version();
        plexo::deserialize(params, iptr<plexo::i_serializer_t>(&in));
        // A null object read back stays null, since querying a null pointer gives null.
        child = iptr<plexo::i_serializable_t>::query(in.read_object(), plexo::iid_serializable);
    }

    // The factory passes the requested class id in, so class_id() returns the id the object was
    // written with.
    explicit node_t(guid_t clsid = clsid_node) : m_clsid(clsid) {}
    any_map params;
    iptr<plexo::i_serializable_t> child;
    int seen_version = 0;

private:
    plexo::ref_count_t m_count;
    guid_t m_clsid;
};

// Makes node_t objects for one class id and counts its requests.
class node_factory_t final : public plexo::i_object_factory_t {
public:
    explicit node_factory_t(guid_t clsid) : m_clsid(clsid) {}
    bool query_interface(const guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == plexo::iid_object_factory)
            return plexo::answer<plexo::i_object_factory_t>(out, this);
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
    // Every request is counted, refused ones included; any other class id or a non-null outer is
    // refused. The local iptr holds one reference and a successful query adds one for *out, so
    // when node goes out of scope the caller's reference remains, and a failed query leaves the
    // object to be deleted there.
    bool create_instance(const guid_t& clsid, const iptr<plexo::i_unknown_t>& outer, const guid_t& iid,
                         void** out) override
    {
        plexo::clear_out(out);
        ++requests;
        if (clsid != m_clsid || outer)
            return false;
        const iptr<node_t> node(new node_t(clsid));
        return node->query_interface(iid, out);
    }
    int requests = 0;

private:
    plexo::ref_count_t m_count;
    guid_t m_clsid;
};

iptr<node_t> make_node(guid_t clsid, any_map params)
{
    iptr<node_t> n(new node_t(clsid));
    n->params = std::move(params);
    return n;
}

// nodes and lights are output parameters so tests can read request counts afterwards; the set also
// holds a null entry, and the combined create is still expected to succeed.
iptr<plexo::i_object_factory_t> both_factories(iptr<node_factory_t>& nodes, iptr<node_factory_t>& lights)
{
    nodes = iptr<node_factory_t>(new node_factory_t(clsid_node));
    lights = iptr<node_factory_t>(new node_factory_t(clsid_light));
    const std::set<iptr<plexo::i_object_factory_t>> set{nodes, lights, nullptr};
    iptr<plexo::i_object_factory_t> combined;
    EXPECT_TRUE(plexo::multi_object_factory_t::create({}, set, plexo::iid_object_factory, combined.out()));
    return combined;
}

// Holds the stream through a shared_ptr so the stream wrappers can share ownership of it.
struct pipe_t {
    boost::shared_ptr<std::stringstream> bytes = boost::make_shared<std::stringstream>();

    // Both ends default to version 7; the reader's version is given separately and need not match.
    iptr<plexo::i_serializer_t> writer(int version = 7)
    {
        iptr<plexo::i_ostream_t> out;
        EXPECT_TRUE(plexo::basic_ostream_t::create({}, bytes, plexo::iid_ostream, out.out()));
        iptr<plexo::i_serializer_t> s;
        EXPECT_TRUE(plexo::basic_serializer_t::create_writer({}, out, version, plexo::iid_serializer, s.out()));
        return s;
    }
    iptr<plexo::i_serializer_t> reader(const iptr<plexo::i_object_factory_t>& factory, int version = 7)
    {
        iptr<plexo::i_istream_t> in;
        EXPECT_TRUE(plexo::basic_istream_t::create({}, bytes, plexo::iid_istream, in.out()));
        iptr<plexo::i_serializer_t> s;
        EXPECT_TRUE(plexo::basic_serializer_t::create_reader({}, in, factory, version, plexo::iid_serializer, s.out()));
        return s;
    }
};

TEST(BasicSerializer, SettingsThenAnObjectTreeReadBackInOrder)
{
    pipe_t pipe;
    {
        auto root = make_node(clsid_node, {{"name", plexo::ustring("root")}});
        auto lamp = make_node(clsid_light, {{"power", 60.0f}});
        root->child = lamp;
        auto w = pipe.writer();
        EXPECT_EQ(w->version(), 7);
        plexo::serialize(any_map{{"current time", 0.5f}}, w);
        w->write_object(root);
        // A null object is written as well and must read back as null, between the root and the
        // end of the stream.
        w->write_object(nullptr);
    }

    iptr<node_factory_t> nodes, lights;
    auto r = pipe.reader(both_factories(nodes, lights), 9);
    any_map settings;
    plexo::deserialize(settings, r);
    EXPECT_EQ(boost::any_cast<float>(settings.at("current time")), 0.5f);

    const auto root = iptr<plexo::i_serializable_t>::query(r->read_object(), iid_node);
    ASSERT_TRUE(root);
    // The static_cast holds because only node_factory_t creates objects here and node_t has a
    // single base, so the serializable pointer is the node itself.
    auto* root_node = static_cast<node_t*>(root.get());
    EXPECT_EQ(root_node->class_id(), clsid_node);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(root_node->params.at("name")), plexo::ustring("root"));
    EXPECT_EQ(root_node->seen_version, 9) << "objects see the reader's version";
    ASSERT_TRUE(root_node->child);
    auto* lamp = static_cast<node_t*>(root_node->child.get());
    EXPECT_EQ(lamp->class_id(), clsid_light);
    EXPECT_EQ(boost::any_cast<float>(lamp->params.at("power")), 60.0f);
    EXPECT_FALSE(lamp->child);
    EXPECT_EQ(r->read_object(), nullptr) << "a null object reads back as null";
    // The lamp was created while loading the root's child, so the light factory saw at least one
    // request.
    EXPECT_GE(lights->requests, 1);
    EXPECT_THROW(r->read_object(), std::runtime_error) << "the stream has ended";
}

TEST(BasicSerializer, ObjectsItCannotCreateOrMisuseAreErrors)
{
    pipe_t pipe;
    {
        auto w = pipe.writer();
        // Writing needs no factory, so an id that no factory knows is still written; only reading
        // it back fails.
        w->write_object(make_node(plexo::parse_guid("{0BADC1A5-0000-4000-8000-000000000000}"), {}));
        EXPECT_THROW(w->write_object(make_node(guid_t{}, {})), std::runtime_error) << "nil class id";
        char c;
        EXPECT_THROW(w->read(&c, 1), std::runtime_error) << "a writer cannot read";
    }
    iptr<node_factory_t> nodes, lights;
    {
        auto r = pipe.reader(both_factories(nodes, lights));
        try {
            r->read_object();
            FAIL() << "expected std::runtime_error";
        } catch (const std::runtime_error& e) {
            // The error text must carry the class id in braces, so the unknown id can be found
            // from the message.
            EXPECT_NE(std::string(e.what()).find("{0BADC1A5-0000-4000-8000-000000000000}"), std::string::npos)
                << e.what();
        }
        EXPECT_THROW(r->write("x", 1), std::runtime_error) << "a reader cannot write";
    }
    // Rewinds the shared stream so a new reader starts at the first object again.
    pipe.bytes->seekg(0);
    EXPECT_THROW(pipe.reader(nullptr)->read_object(), std::runtime_error) << "no factory";
}

TEST(MultiObjectFactory, AsksEachFactoryUntilOneCreatesTheObject)
{
    iptr<node_factory_t> nodes, lights;
    const auto combined = both_factories(nodes, lights);

    iptr<plexo::i_serializable_t> made;
    ASSERT_TRUE(combined->create_instance(clsid_light, {}, plexo::iid_serializable, made.out()));
    EXPECT_EQ(made->class_id(), clsid_light);

    // No factory makes the class: false, and what *out held is released.
    EXPECT_FALSE(combined->create_instance(plexo::parse_guid("{00000000-0000-4000-8000-000000000009}"), {},
                                           plexo::iid_serializable, made.out()));
    EXPECT_EQ(made, nullptr);
    // Each count of 2 means both factories were asked in both calls: the light request and the
    // unknown id that all of them refused.
    EXPECT_EQ(nodes->requests, 2);
    EXPECT_EQ(lights->requests, 2);

    // The combined factory follows the component rules and cannot be aggregated.
    EXPECT_TRUE(iptr<plexo::i_unknown_t>::query(combined, plexo::iid_unknown));
    EXPECT_FALSE(iptr<plexo::i_unknown_t>::query(combined, plexo::iid_serializer));
    iptr<plexo::i_object_factory_t> aggregated;
    // A non-null outer asks for aggregation, which is refused, leaving the output null.
    EXPECT_FALSE(plexo::multi_object_factory_t::create(combined, {}, plexo::iid_unknown, aggregated.out()));
    EXPECT_EQ(aggregated, nullptr);
}

} // namespace
