#pragma once

// The typed value wrapper: a boost::any knows its type only at run time, while an archive
// needs the static type. AnyWrapperSerializer<Archive, T> writes the T a boost::any holds, or
// reads a T into a boost::any. The property-value archive keeps one wrapper per registered
// type and archive kind; the 86 instances are compiled in the any_wrappers_*.cpp files.

#include "values/archive_bool.h"
#include "values/archive_layouts.h"

#include <boost/any.hpp>
#include <boost/core/demangle.hpp>
#include <boost/serialization/nvp.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace qv {

template <class Archive>
class AnyWrapperSerializerBase {
public:
    virtual ~AnyWrapperSerializerBase() = default;

    // Writes the value `value` holds, which must be of the wrapper's type.
    virtual void save_value(Archive& archive, const boost::any& value) = 0;
    // Reads one value of the wrapper's type; `value` holds it afterwards. A failed read
    // leaves `value` as it was.
    virtual void load_value(Archive& archive, boost::any& value) = 0;

    // A default value of the wrapper's type; only its type is ever looked at.
    const boost::any default_value;

protected:
    explicit AnyWrapperSerializerBase(boost::any default_value) : default_value(std::move(default_value)) {}
};

namespace detail {

// How a "value" item of type T is archived: through Boost for most types; wide texts and
// bools have layouts of their own (see archive_widths.h and archive_bool.h).
template <class Archive, typename T>
void save_item(Archive& ar, const T& value)
{
    ar << boost::serialization::make_nvp("value", value);
}

template <class Archive>
void save_item(Archive& ar, const std::wstring& value)
{
    save_wide_text(ar, value);
}

template <class Archive, typename T>
void load_item(Archive& ar, T& value)
{
    ar >> boost::serialization::make_nvp("value", value);
}

template <class Archive>
void load_item(Archive& ar, std::wstring& value)
{
    load_wide_text(ar, value);
}

template <class Archive>
void load_item(Archive& ar, std::string& value)
{
    load_text(ar, value);
}

template <class Archive>
void load_item(Archive& ar, bool& value)
{
    archive_bool(ar, "value", value);
}

} // namespace detail

template <class Archive, typename T>
class AnyWrapperSerializer final : public AnyWrapperSerializerBase<Archive> {
public:
    AnyWrapperSerializer() : AnyWrapperSerializerBase<Archive>(boost::any(T{})) {}

    void save_value(Archive& archive, const boost::any& value) override
    {
        if constexpr (Archive::is_saving::value) {
            const T* held = boost::any_cast<T>(&value);
            if (!held)
                throw std::invalid_argument("A wrapper for " + boost::core::demangle(typeid(T).name()) +
                                            " cannot save a value of type " +
                                            boost::core::demangle(value.type().name()));
            detail::save_item(archive, *held);
        } else {
            throw std::logic_error("A loading archive cannot save a value");
        }
    }

    void load_value(Archive& archive, boost::any& value) override
    {
        if constexpr (Archive::is_loading::value) {
            T loaded{};
            detail::load_item(archive, loaded);
            value = std::move(loaded);
        } else {
            throw std::logic_error("A saving archive cannot load a value");
        }
    }
};

#define QV_DECLARE_WRAPPERS(name, ...)                                                                \
    extern template class AnyWrapperSerializer<boost::archive::binary_iarchive, __VA_ARGS__>;         \
    extern template class AnyWrapperSerializer<boost::archive::binary_oarchive, __VA_ARGS__>;
QV_REGISTERED_VALUE_TYPES(QV_DECLARE_WRAPPERS)
#undef QV_DECLARE_WRAPPERS

} // namespace qv

// Compiles the wrappers of one value type for both archive kinds; used by any_wrappers_*.cpp.
#define QV_INSTANTIATE_WRAPPERS(...)                                                                  \
    template class qv::AnyWrapperSerializer<boost::archive::binary_iarchive, __VA_ARGS__>;            \
    template class qv::AnyWrapperSerializer<boost::archive::binary_oarchive, __VA_ARGS__>;
