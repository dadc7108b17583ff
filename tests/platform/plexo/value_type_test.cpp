/*
 * Exercises user value types registered with plexo, each of which pairs a C++ type with a text
 * tag, a writer, a reader and a less-than function. Once a type is registered, any_map values of
 * that type are written, read back and compared through those functions. A
 * value_type_registration_t keeps a registration only while it lives, so most tests register
 * inside a block and then check what happens after the block ends. The helpers written and
 * read_back run plexo::write and plexo::read through string streams. The tests cover round trips
 * at any nesting depth, refused registrations, readers that must consume exactly their own record,
 * and the last clsid_initializer_t dropping registrations.
 */
#include "plexo/any_compare.h"
#include "plexo/any_map_io.h"
#include "plexo/clsid_initializer.h"
#include "plexo/value_reader.h"
#include "plexo/value_type.h"
#include "plexo/value_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using plexo::any_map;

// color_type passes no less function, and the registered order checked below matches this
// lexicographic operator on r, then g, then b.
struct color3_t {
    float r = 0, g = 0, b = 0;
    friend bool operator<(const color3_t& x, const color3_t& y)
    {
        return std::tie(x.r, x.g, x.b) < std::tie(y.r, y.g, y.b);
    }
};

// Has no operator<, so curve_type passes its own less function over keys and then name.
struct curve_t {
    std::vector<double> keys;
    std::string name;
};

// The tag defaults to "test.color3", and tests pass other tags to provoke conflicts. The writer
// puts three floats and the reader takes them back in the same order, so each record holds 12
// bytes, which the reader-size messages tested below count against.
plexo::value_type_t color_type(std::string tag = "test.color3")
{
    return plexo::make_value_type<color3_t>(
        std::move(tag),
        [](plexo::value_writer_t& w, const color3_t& c) {
            w.put(c.r);
            w.put(c.g);
            w.put(c.b);
        },
        [](plexo::value_reader_t& r) {
            color3_t c;
            c.r = r.get<float>();
            c.g = r.get<float>();
            c.b = r.get<float>();
            return c;
        });
}

// A type whose data has a count, a nested value and a text, written through the
// same operations the framework uses.
plexo::value_type_t curve_type()
{
    return plexo::make_value_type<curve_t>(
        "test.curve",
        [](plexo::value_writer_t& w, const curve_t& c) {
            // The count goes first so the reader can size the vector before it reads the keys.
            w.put_size(c.keys.size());
            for (double k : c.keys)
                w.put(k);
            // The name is written as a nested built-in value through put_any rather than as raw
            // bytes, so the reader must take it back with get_any.
            w.put_any(boost::any(plexo::ustring(c.name)));
        },
        [](plexo::value_reader_t& r) {
            curve_t c;
            // Reads the count written by put_size and resizes keys to it, so the loop below reads
            // exactly that many doubles.
            c.keys.resize(r.get_count(8));
            for (double& k : c.keys)
                k = r.get<double>();
            // boost::any_cast throws bad_any_cast if the nested value is not a ustring.
            c.name = boost::any_cast<plexo::ustring>(r.get_any()).string();
            return c;
        },
        [](const curve_t& a, const curve_t& b) { return std::tie(a.keys, a.name) < std::tie(b.keys, b.name); });
}

// Serializes a whole map into a byte string, which lets the tests compare outputs byte for byte.
std::string written(const any_map& map)
{
    std::ostringstream out;
    plexo::write(out, map);
    return out.str();
}

// Parses bytes into a fresh map, so any error from plexo::read reaches the caller as an exception.
any_map read_back(const std::string& bytes)
{
    std::istringstream in(bytes);
    any_map map;
    plexo::read(in, map);
    return map;
}

TEST(ValueType, RegisteredTypesRoundTripAtAnyDepthAndOrderByTheirOwnLess)
{
    // Both registrations last until the end of the test, covering the writes, the reads and the
    // comparisons.
    const plexo::value_type_registration_t color(color_type());
    const plexo::value_type_registration_t curve(curve_type());

    // Registered values appear at the top level, inside a nested any_map and inside a
    // vector<boost::any> next to a plain int, so the framework must find the registered types at
    // every depth.
    const any_map map{
        {"color", color3_t{0.25f, 0.5f, 1.0f}},
        {"curve", curve_t{{0.0, 1.5}, "ease"}},
        {"nested", any_map{{"c", color3_t{1, 2, 3}}}},
        {"list", std::vector<boost::any>{color3_t{4, 5, 6}, 7}},
    };
    const std::string bytes = written(map);
    const any_map back = read_back(bytes);
    const auto c = boost::any_cast<color3_t>(back.at("color"));
    EXPECT_EQ(c.r, 0.25f);
    EXPECT_EQ(c.b, 1.0f);
    const auto k = boost::any_cast<curve_t>(back.at("curve"));
    EXPECT_EQ(k.keys, (std::vector<double>{0.0, 1.5}));
    EXPECT_EQ(k.name, "ease");
    EXPECT_EQ(boost::any_cast<color3_t>(boost::any_cast<const any_map&>(back.at("nested")).at("c")).g, 2.0f);
    // Writing the read-back map gives the same bytes, so reading rebuilt every value, including
    // the nested ones, exactly.
    EXPECT_EQ(written(back), bytes);

    // Same type: the registered order. Different types: built-ins first, then by tag.
    EXPECT_TRUE(plexo::any_compare(color3_t{0, 0, 1}, color3_t{0, 1, 0}));
    EXPECT_FALSE(plexo::any_compare(color3_t{0, 1, 0}, color3_t{0, 0, 1}));
    // A vector is a built-in type, so it orders before any registered type whatever the values
    // are.
    EXPECT_TRUE(plexo::any_compare(std::vector<boost::any>{}, color3_t{}));
    // Both types are registered, so their tags decide: "test.color3" and "test.curve" first differ
    // at 'o' against 'u', and 'o' is smaller.
    EXPECT_TRUE(plexo::any_compare(color3_t{9, 9, 9}, curve_t{})) << "\"test.color3\" < \"test.curve\"";
}

TEST(ValueType, RegistrationConflictsAndBadRecordsThrow)
{
    const plexo::value_type_registration_t color(color_type());
    // Every bad registration below must throw std::runtime_error.
    const auto refused = [](plexo::value_type_t t) {
        EXPECT_THROW(plexo::register_value_type(std::move(t)), std::runtime_error);
    };
    // color3_t is already registered above under "test.color3".
    refused(color_type("test.other"));          // the type already has another tag
    auto clash = curve_type();
    clash.tag = "test.color3";
    refused(clash);                             // the tag belongs to another type
    auto builtin = color_type("test.float");
    builtin.type = typeid(float);
    refused(builtin);                           // written by the framework itself
    // Empty tags and tags of 256 characters are both refused.
    refused(color_type(""));
    refused(color_type(std::string(256, 't')));
    auto no_less = color_type("test.color3");
    no_less.less = nullptr;
    refused(no_less);

    // Registering the same pair again replaces the functions.
    auto reversed = color_type();
    reversed.less = [](const boost::any& a, const boost::any& b) {
        return boost::any_cast<const color3_t&>(b) < boost::any_cast<const color3_t&>(a);
    };
    plexo::register_value_type(reversed);
    EXPECT_TRUE(plexo::any_compare(color3_t{1, 0, 0}, color3_t{0, 0, 0}));
}

TEST(ValueType, RegistrationEndsWithItsHolder)
{
    std::string bytes;
    {
        const plexo::value_type_registration_t color(color_type());
        // The bytes are written while the registration is live, so they hold a "test.color3"
        // record.
        bytes = written(any_map{{"c", color3_t{}}});
    }
    // Returns false because the holder already removed the registration when it ended.
    EXPECT_FALSE(plexo::unregister_value_type(typeid(color3_t)));
    EXPECT_THROW(written(any_map{{"c", color3_t{}}}), std::runtime_error);
    try {
        // Reading a record whose tag is not registered throws, and the message names the tag.
        read_back(bytes);
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"test.color3\" is not registered"), std::string::npos) << e.what();
    }
}

TEST(ValueType, ReadersAreHeldToTheirOwnRecord)
{
    std::string bytes;
    {
        const plexo::value_type_registration_t color(color_type());
        // The int entry gives the map more data after the 12-byte color record, so a reader that
        // strays past its record would run into other data.
        bytes = written(any_map{{"c", color3_t{1, 2, 3}}, {"d", 5}});
    }
    struct case_t {
        const char* what;
        std::function<boost::any(plexo::value_reader_t&)> read;
        const char* message_part;
    };
    // Each case swaps in only the reader. Four floats need 16 bytes of the 12, so the fourth float
    // finds 0 bytes left. One float leaves 12 − 4 = 8 bytes unread.
    const case_t cases[] = {
        {"reads past its record", [](plexo::value_reader_t& r) {
             for (int i = 0; i < 4; ++i)
                 r.get<float>();
             return boost::any(color3_t{});
         }, "needs 4 bytes where 0 remain"},
        {"reads less than its record", [](plexo::value_reader_t& r) {
             r.get<float>();
             return boost::any(color3_t{});
         }, "leaves 8 bytes unread"},
        {"returns another type", [](plexo::value_reader_t& r) {
             // Consumes all 12 bytes, so only the returned type is wrong.
             r.get_span(12);
             return boost::any(1);
         }, "returned another type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = color_type();
        t.read = c.read;
        // The same type and tag are registered on each pass, and the holder ends with the pass.
        const plexo::value_type_registration_t color(std::move(t));
        try {
            read_back(bytes);
            ADD_FAILURE() << "expected std::runtime_error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

TEST(ClsidInitializer, TheLastOneDropsRegisteredTypes)
{
    // Counts the live initializers, and none exist when the test begins.
    EXPECT_EQ(plexo::clsid_initializer_t::active(), 0);
    {
        const plexo::clsid_initializer_t outer;
        // Registered with no holder, so the registration lasts until the last initializer ends.
        plexo::register_value_type(color_type());
        {
            const plexo::clsid_initializer_t inner;
            EXPECT_EQ(plexo::clsid_initializer_t::active(), 2);
        }
        // The inner initializer has ended, but outer is still live, so the color type can still be
        // written.
        EXPECT_NO_THROW(written(any_map{{"c", color3_t{}}})) << "an inner initializer keeps registrations";
    }
    EXPECT_EQ(plexo::clsid_initializer_t::active(), 0);
    // The last initializer has ended, so the registration is gone, writing throws, and
    // unregistering finds nothing left to remove.
    EXPECT_THROW(written(any_map{{"c", color3_t{}}}), std::runtime_error);
    EXPECT_FALSE(plexo::unregister_value_type(typeid(color3_t)));
}

} // namespace
