#pragma once

#include "plexo/export.h"

#include <boost/any.hpp>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

namespace plexo {

class value_writer_t;
class value_reader_t;

// A value type from outside the framework that property maps may hold: how it is
// written, read back and ordered. The tag names the type in every stream, so it must
// stay the same from build to build; the order decides any_compare between two values
// of this type (a strict weak order).
struct value_type_t {
    std::string tag;
    std::type_index type = typeid(void);
    std::function<void(value_writer_t&, const boost::any&)> write;
    std::function<boost::any(value_reader_t&)> read;
    std::function<bool(const boost::any&, const boost::any&)> less;
};

// Builds the record for T from typed functions: write(value_writer_t&, const T&),
// read(value_reader_t&) -> T and less(const T&, const T&) -> bool.
template <class T, class Write, class Read, class Less = std::less<T>>
value_type_t make_value_type(std::string tag, Write write, Read read, Less less = {})
{
    value_type_t t;
    t.tag = std::move(tag);
    t.type = typeid(T);
    t.write = [write](value_writer_t& w, const boost::any& v) { write(w, boost::any_cast<const T&>(v)); };
    t.read = [read](value_reader_t& r) { return boost::any(T(read(r))); };
    t.less = [less](const boost::any& a, const boost::any& b) {
        return less(boost::any_cast<const T&>(a), boost::any_cast<const T&>(b));
    };
    return t;
}

// Adds a value type. Registering a type again under its own tag replaces its functions;
// a tag or type already taken by another registration, a type the framework writes
// itself, an empty or over-long tag (more than 255 bytes) or a missing function throws
// std::runtime_error.
PLEXO_API void register_value_type(value_type_t type);
// Removes a registration; false when the type was not registered.
PLEXO_API bool unregister_value_type(std::type_index type);

// Keeps one registration for its own lifetime. A library that registers types holds
// these as static objects, so the registry never keeps functions of an unloaded library.
class PLEXO_API value_type_registration_t {
public:
    explicit value_type_registration_t(value_type_t type);
    ~value_type_registration_t();
    value_type_registration_t(const value_type_registration_t&) = delete;
    value_type_registration_t& operator=(const value_type_registration_t&) = delete;

private:
    std::type_index m_type;
};

namespace detail {

// The registration of `type` or of `tag`, or null; what is returned stays valid while
// the caller holds it, even if the type is unregistered meanwhile.
PLEXO_API std::shared_ptr<const value_type_t> find_value_type(std::type_index type);
PLEXO_API std::shared_ptr<const value_type_t> find_value_type(const std::string& tag);
// Drops every registration (the last clsid_initializer_t at exit).
PLEXO_API void clear_value_types();

} // namespace detail

} // namespace plexo
