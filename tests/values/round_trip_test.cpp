// Every registered value type goes through a binary archive and back, alone, inside a
// parameter map nested three deep, and with Boost's archive header.

#include "archive_test_support.h"
#include "sample_values.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace values_test;

// Compares sample names with the names the registry macro expands to. A duplicate sample name
// shrinks `names`, and a missing or extra one makes the sets differ; the count of 43 catches a
// change to the registry itself.
TEST(RoundTrip, SamplesCoverEveryRegisteredTypeOnce)
{
    std::set<std::string> names;
    for (const sample_t& s : samples())
        names.insert(s.name);
    std::set<std::string> registered;
// Takes only the first argument of each registry entry; the type arguments are dropped.
#define QV_NAME(name, ...) registered.insert(name);
    QV_REGISTERED_VALUE_TYPES(QV_NAME)
#undef QV_NAME
    EXPECT_EQ(registered.size(), 43u);
    EXPECT_EQ(names, registered);
}

// Each sample goes through its own archive. The result is compared with `back`, not `value`, so a
// std::wstring sample must come back as a std::string.
TEST(RoundTrip, EveryTypeReadsBackEqualAndWideTypesAsTheirNarrowCounterparts)
{
    for (const sample_t& s : samples()) {
        SCOPED_TRACE(s.name);
        const boost::any back = load_value(save_value(s.value));
        EXPECT_TRUE(any_equal(back, s.back)) << "read back as " << back.type().name();
    }
}

TEST(RoundTrip, AllTypesInOneArchiveShareClassInformationAndReadBackInOrder)
{
    // Class information is written once per class and archive, so later values of a class
    // depend on the first; one archive holding all samples twice checks that bookkeeping.
    std::ostringstream out;
    {
        // Scoped so the archive is finished and destroyed before out.str() is taken.
        boost::archive::binary_oarchive archive(out);
        for (int round = 0; round < 2; ++round)
            for (const sample_t& s : samples())
                archive << s.value;
    }
    std::istringstream in(out.str());
    // Opened with default flags, so this archive reads Boost's archive header, unlike the
    // no_header read below.
    boost::archive::binary_iarchive archive(in);
    for (int round = 0; round < 2; ++round)
        for (const sample_t& s : samples()) {
            SCOPED_TRACE(s.name);
            boost::any back;
            archive >> back;
            EXPECT_TRUE(any_equal(back, s.back));
        }
}

// `inner` holds all 43 samples keyed by type name; `expected` mirrors the nesting with the
// read-back values, keeping the int32 and the empty any unchanged.
TEST(RoundTrip, ParameterMapNestedThreeDeepHoldingEveryType)
{
    qv::parameter_map_t inner;
    qv::parameter_map_t inner_back;
    for (const sample_t& s : samples()) {
        inner[s.name] = s.value;
        inner_back[s.name] = s.back;
    }
    const qv::parameter_map_t middle{{"inner", inner}, {"n", std::int32_t(2)}};
    const qv::parameter_map_t outer{{"middle", middle}, {"empty", boost::any()}};
    const qv::parameter_map_t expected{
        {"middle", qv::parameter_map_t{{"inner", inner_back}, {"n", std::int32_t(2)}}}, {"empty", boost::any()}};

    const boost::any back = load_value(save_value(outer));
    // ASSERT stops the test here, so the any_casts below never see a wrong outer type.
    ASSERT_EQ(back.type(), typeid(qv::parameter_map_t));
    EXPECT_TRUE(any_equal(back, expected));
    const auto& read_inner = boost::any_cast<const qv::parameter_map_t&>(
        boost::any_cast<const qv::parameter_map_t&>(
            boost::any_cast<const qv::parameter_map_t&>(back).at("middle")).at("inner"));
    EXPECT_EQ(read_inner.size(), 43u);
    EXPECT_EQ(read_inner.at("wstring").type(), typeid(std::string));
}

// The target starts as a std::string; after the read it must hold only the vec3f, and any_equal
// also compares types.
TEST(RoundTrip, LoadingReplacesWhatTheTargetHeld)
{
    boost::any target = std::string("before");
    std::istringstream in(save_value(qv::value_type::vec3f{1, 2, 3}));
    boost::archive::binary_iarchive archive(in, boost::archive::no_header);
    archive >> target;
    EXPECT_TRUE(any_equal(target, qv::value_type::vec3f{1, 2, 3}));
}

} // namespace
