/*
 * Wraps standard streams held by boost::shared_ptr in plexo stream components and checks that
 * bytes pass through, that the wrappers share ownership of the stream, that stream failure is
 * reported and that create follows the component rules. Both wrappers can sit on one stringstream,
 * so what the output side writes the input side reads.
 */
#include "plexo/basic_istream.h"
#include "plexo/basic_ostream.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using plexo::iptr;

// The two overloads differ only in stream type; each call site picks one by building the matching
// shared_ptr.
iptr<plexo::i_ostream_t> wrap(boost::shared_ptr<std::ostream> s)
{
    iptr<plexo::i_ostream_t> out;
    EXPECT_TRUE(plexo::basic_ostream_t::create({}, std::move(s), plexo::iid_ostream, out.out()));
    return out;
}

iptr<plexo::i_istream_t> wrap(boost::shared_ptr<std::istream> s)
{
    iptr<plexo::i_istream_t> in;
    EXPECT_TRUE(plexo::basic_istream_t::create({}, std::move(s), plexo::iid_istream, in.out()));
    return in;
}

TEST(BasicStream, WritesAndReadsBytesAndKeepsTheStreamAlive)
{
    auto text = boost::make_shared<std::stringstream>();
    boost::weak_ptr<std::stringstream> watch = text;
    auto out = wrap(boost::shared_ptr<std::ostream>(text));
    auto in = wrap(boost::shared_ptr<std::istream>(text));
    // After this reset the two wrappers are the stream's only owners, and watch shows when the
    // last one lets go.
    text.reset();

    // The length is given explicitly, so the trailing NUL is written as a fourth byte.
    out->write("lxp\0", 4);
    out->flush();
    char buf[8] = {};
    // Asking for 8 bytes with 4 available returns 4, and at the end it returns 0 instead of
    // throwing.
    EXPECT_EQ(in->read(buf, 8), 4u) << "a short read returns what there was";
    EXPECT_EQ(std::string(buf, 4), std::string("lxp\0", 4));
    EXPECT_EQ(in->read(buf, 8), 0u);

    out.reset();
    EXPECT_FALSE(watch.expired()) << "the input wrapper still holds the stream";
    in.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(BasicStream, AFailingOutputStreamIsReported)
{
    // The folder does not exist, so opening fails; create still succeeds, and the failure surfaces
    // at the first write.
    auto never_opened = boost::make_shared<std::ofstream>("/nonexistent/folder/project.lxp", std::ios::binary);
    auto out = wrap(boost::shared_ptr<std::ostream>(never_opened));
    EXPECT_THROW(out->write("x", 1), std::runtime_error);
}

TEST(BasicStream, CreateFollowsTheComponentRules)
{
    auto s = boost::make_shared<std::stringstream>();

    // Answers its own id and iid_unknown with the same sub-object, nothing else.
    iptr<plexo::i_unknown_t> unknown;
    ASSERT_TRUE(plexo::basic_ostream_t::create({}, s, plexo::iid_unknown, unknown.out()));
    const auto as_stream = iptr<plexo::i_ostream_t>::query(unknown, plexo::iid_ostream);
    // The unknown answer and the stream answer must be one pointer, so either can be used to
    // identify the object.
    EXPECT_EQ(static_cast<void*>(as_stream.get()), static_cast<void*>(unknown.get()));
    EXPECT_FALSE(iptr<plexo::i_unknown_t>::query(unknown, plexo::iid_istream));

    // A failed create releases what *out held and leaves it null.
    iptr<plexo::i_unknown_t> held = unknown;
    EXPECT_FALSE(plexo::basic_istream_t::create({}, s, plexo::iid_ostream, held.out()));
    EXPECT_EQ(held, nullptr);

    // No aggregation; a null stream is an error.
    iptr<plexo::i_ostream_t> out;
    EXPECT_FALSE(plexo::basic_ostream_t::create(unknown, s, plexo::iid_unknown, out.out()));
    EXPECT_EQ(out, nullptr);
    EXPECT_THROW(plexo::basic_ostream_t::create({}, nullptr, plexo::iid_ostream, out.out()), std::runtime_error);
    EXPECT_THROW(plexo::basic_istream_t::create({}, nullptr, plexo::iid_istream, out.out()), std::runtime_error);
}

} // namespace
