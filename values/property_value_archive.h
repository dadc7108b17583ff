#pragma once

// The archive of property values: a boost::any holding one of the 43 registered value types
// is written as two items, the name its type is registered under ("type", a narrow text)
// and, for a registered name, the value in its type's layout ("value"). Every boost::any
// inside a registered container is again a property value, at any depth. Only Boost's
// binary archives are served.
//
// Writing: an empty value is written as "empty" alone. Wide texts are written as UTF-8
// narrow texts under the narrow counterpart's name, so they read back as std::string (the
// wide keys of "string_any_pair_vector" stay wide). A NaN "double" or "float" is written as
// zero; NaNs inside containers are kept. A value of an unregistered type throws
// std::runtime_error naming the type: writing "unknown" would lose it without a word.
//
// Reading: "empty" and "unknown" leave the target as it was. A name that is not registered
// throws std::runtime_error: the value behind it has no stored length, so nothing after it
// could be read from the right place. Boost's archive exceptions pass through unchanged.
//
// One registry per archive kind maps the names to the typed wrappers; it is made on the
// first use of its kind (under std::call_once, so first uses may race) and never changes.

#include "values/any_serialization.h"
#include "values/any_wrapper_serializer.h"
#include "values/wide_text.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

namespace qv {

template <class Archive>
struct SerializationTypesWrapper {
    // Ordered by byte-wise comparison of the names.
    std::map<std::string, boost::shared_ptr<AnyWrapperSerializerBase<Archive>>> serializers;

    // Empty until the first use of the archive kind.
    static boost::shared_ptr<SerializationTypesWrapper> instance;
};

// Makes and fills the registry of the archive kind unless it exists.
template <class Archive>
void init_serialization_types();

// Enters a new wrapper for T under `name` in the registry of the archive kind, replacing
// the one the name had.
template <class Archive, typename T>
void register_any_type(const std::string& name)
{
    SerializationTypesWrapper<Archive>::instance->serializers[name] =
        boost::shared_ptr<AnyWrapperSerializerBase<Archive>>(new AnyWrapperSerializer<Archive, T>());
}

extern template struct SerializationTypesWrapper<boost::archive::binary_iarchive>;
extern template struct SerializationTypesWrapper<boost::archive::binary_oarchive>;
extern template void init_serialization_types<boost::archive::binary_iarchive>();
extern template void init_serialization_types<boost::archive::binary_oarchive>();

} // namespace qv
