// The two registries: made on first use of their archive kind, independently, with the same
// 43 names; and the export keys of the archived classes. Its own program, so that the first
// use in a test is the first use in the process.

#include "archive_test_support.h"

#include <boost/serialization/extended_type_info.hpp>
#include <gtest/gtest.h>

#include <set>

namespace {

using namespace values_test;
using boost::archive::binary_iarchive;
using boost::archive::binary_oarchive;

// Collects the keys of the registry for Archive. It dereferences the instance, so that registry
// has to exist before this is called.
template <class Archive>
std::set<std::string> registered_names()
{
    std::set<std::string> names;
    for (const auto& entry : qv::SerializationTypesWrapper<Archive>::instance->serializers)
        names.insert(entry.first);
    return names;
}

// This depends on running in its own process, so that neither registry exists before this test.
TEST(Registry, FirstSaveMakesOnlyTheSaveRegistryAndALaterLoadTheLoadRegistry)
{
    ASSERT_FALSE(qv::SerializationTypesWrapper<binary_oarchive>::instance);
    ASSERT_FALSE(qv::SerializationTypesWrapper<binary_iarchive>::instance);

    // Saving makes only the registry of the output archive.
    const bytes_t archive = save_value(1.5);
    ASSERT_TRUE(qv::SerializationTypesWrapper<binary_oarchive>::instance);
    EXPECT_FALSE(qv::SerializationTypesWrapper<binary_iarchive>::instance);

    load_value(archive);
    ASSERT_TRUE(qv::SerializationTypesWrapper<binary_iarchive>::instance);
    // The load registry, made independently, ends up with the same 43 names as the save registry.
    EXPECT_EQ(registered_names<binary_iarchive>().size(), 43u);
    EXPECT_EQ(registered_names<binary_iarchive>(), registered_names<binary_oarchive>());

    // Made once: later uses keep the same registry.
    const auto* save_registry = qv::SerializationTypesWrapper<binary_oarchive>::instance.get();
    // A later save keeps the existing registry instead of making a new one, as the unchanged
    // pointer shows.
    save_value(1.5);
    EXPECT_EQ(qv::SerializationTypesWrapper<binary_oarchive>::instance.get(), save_registry);
}

TEST(Registry, EachWrapperHoldsADefaultOfItsType)
{
    // Called first so that the registry exists whatever order the tests run in.
    qv::init_serialization_types<binary_oarchive>();
    const auto& serializers = qv::SerializationTypesWrapper<binary_oarchive>::instance->serializers;
    // Each default value is a default-constructed value of its registered type. The
    // string_any_pair_vector entry holds wide-string keys.
    EXPECT_EQ(serializers.at("vec4f_bmp_image_pair")->default_value.type(),
              typeid(qv::value_type::vec4f_bmp_image_pair));
    EXPECT_EQ(serializers.at("string_any_pair_vector")->default_value.type(),
              typeid(std::vector<std::pair<std::wstring, boost::any>>));
    EXPECT_EQ(boost::any_cast<double>(serializers.at("double")->default_value), 0.0);
}

TEST(Registry, WrapperRefusesAValueOfAnotherType)
{
    qv::init_serialization_types<binary_oarchive>();
    std::ostringstream out;
    binary_oarchive archive(out, boost::archive::no_header);
    const auto& serializers = qv::SerializationTypesWrapper<binary_oarchive>::instance->serializers;
    // A wrapper accepts only its exact type: a float and an empty value are both refused for
    // "double".
    EXPECT_THROW(serializers.at("double")->save_value(archive, boost::any(1.0f)), std::invalid_argument);
    EXPECT_THROW(serializers.at("double")->save_value(archive, boost::any()), std::invalid_argument);
}

TEST(Registry, ExportKeysOfTheBitmapItsLegacyHolderAndTheParameterMap)
{
    using boost::serialization::extended_type_info;
    // Each key is looked up in Boost's type registry, and a non-null result means the class is
    // exported under that key.
    for (const char* key : {"qv_image_bmp_image", "__shared_ptr_qv_image_bmp_image", "qv_parameter_map_t"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(extended_type_info::find(key), nullptr);
    }
}

TEST(Registry, BitmapIsSerializableThroughPointers)
{
    // The export registers pointer serialization, so a bitmap pointer round-trips.
    std::ostringstream out;
    {
        binary_oarchive archive(out, boost::archive::no_header);
        // Saving through a pointer only compiles and runs because the class is exported.
        const qv::image::bmp_image* p = new qv::image::bmp_image{2, 3, {}, {}, {1, 2}};
        archive << p;
        delete p;
    }
    std::istringstream in(out.str());
    binary_iarchive archive(in, boost::archive::no_header);
    qv::image::bmp_image* p = nullptr;
    // Loading through a pointer allocates a new bitmap that the caller then owns and must delete.
    archive >> p;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bits, (std::vector<std::uint8_t>{1, 2}));
    delete p;
}

} // namespace
