/*
 * Writes and reads a boost::any property value as a type name followed by its typed payload,
 * dispatching through a registry that is built for each archive kind on first use. save_any finds
 * the entry by comparing the held type with each entry's default value, rewrites wide texts as
 * narrow UTF-8 values and recurses, and replaces a top-level NaN with zero. load_any reads the
 * name through a length-checked reader, then hands the rest to that entry's loader.
 */
#include "values/property_value_archive.h"

#include <boost/core/demangle.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace qv {

// With the explicit instantiations below, each of the two binary archive kinds gets its own single
// registry pointer.
template <class Archive>
boost::shared_ptr<SerializationTypesWrapper<Archive>> SerializationTypesWrapper<Archive>::instance;

template struct SerializationTypesWrapper<boost::archive::binary_iarchive>;
template struct SerializationTypesWrapper<boost::archive::binary_oarchive>;

template <class Archive>
void init_serialization_types()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using registry_t = SerializationTypesWrapper<Archive>;
        // The registry must exist before any registration, because register_any_type writes
        // straight into instance->serializers.
        registry_t::instance = boost::shared_ptr<registry_t>(new registry_t());
        try {
// Each X-macro entry becomes one register_any_type call; the type arrives as variadic arguments so
// a type written with commas still passes whole.
#define QV_REGISTER(name, ...) register_any_type<Archive, __VA_ARGS__>(name);
            QV_REGISTERED_VALUE_TYPES(QV_REGISTER)
#undef QV_REGISTER
        } catch (...) {
            // A half-filled registry would misread names; the next use starts over.
            registry_t::instance.reset();
            throw;
        }
    });
}

template void init_serialization_types<boost::archive::binary_iarchive>();
template void init_serialization_types<boost::archive::binary_oarchive>();

namespace {

using boost::archive::binary_iarchive;
using boost::archive::binary_oarchive;
namespace vt = value_type;

const std::string empty_name = "empty";
const std::string unknown_name = "unknown";

// No registered name is longer; a longer stored name is refused before it is read whole.
constexpr std::uint64_t longest_name = 64;

// Follows wide_to_utf8's rules: characters after a NUL are dropped, and an ill-formed text becomes
// an empty string.
std::string utf8(const std::wstring& text)
{
    std::string out;
    wide_to_utf8(text, out);
    return out;
}

// The narrow counterpart of a wide value, which is written in its place.
boost::any narrow_counterpart(const std::string& name, const boost::any& value)
{
    // Each branch converts its wide parts with utf8 and copies narrow parts unchanged, yielding a
    // registered narrow type (wstring_float_pair becomes string_float_pair), so the recursive
    // save_any finds it by type.
    if (name == "wstring")
        return utf8(boost::any_cast<const std::wstring&>(value));
    if (name == "wstring_float_pair") {
        const auto& p = boost::any_cast<const vt::wstring_float_pair&>(value);
        return vt::string_float_pair(utf8(p.first), p.second);
    }
    if (name == "wstring_vector") {
        vt::string_vector out;
        for (const std::wstring& text : boost::any_cast<const vt::wstring_vector&>(value))
            out.push_back(utf8(text));
        return out;
    }
    if (name == "wstring_string_pair_vector") {
        vt::string_string_pair_vector out;
        for (const auto& [first, second] : boost::any_cast<const vt::wstring_string_pair_vector&>(value))
            out.emplace_back(utf8(first), second);
        return out;
    }
    if (name == "wstring_wstring_pair_vector") {
        vt::string_string_pair_vector out;
        for (const auto& [first, second] : boost::any_cast<const vt::wstring_wstring_pair_vector&>(value))
            out.emplace_back(utf8(first), utf8(second));
        return out;
    }
    // Reached only for a registered name beginning with "wstring" that has no branch above, so a
    // new wide type needs a branch here.
    throw std::logic_error("No narrow counterpart for the wide type \"" + name + "\"");
}

bool is_nan_number(const std::string& name, const boost::any& value)
{
    if (name == "double")
        return std::isnan(boost::any_cast<double>(value));
    if (name == "float")
        return std::isnan(boost::any_cast<float>(value));
    return false;
}

// The name with bytes outside printable ASCII escaped, for messages about damaged archives.
std::string printable(const std::string& name)
{
    std::string out;
    for (const char c : name) {
        // Made unsigned first, because a signed char would pass a byte such as 0xE9 to snprintf as
        // a negative int; 0x07 becomes the four characters \x07, which with the NUL fits in hex.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

std::string read_type_name(binary_iarchive& archive)
{
    // Boost's layout of a std::string: a 64-bit length, then the bytes.
    std::uint64_t length = 0;
    archive >> boost::serialization::make_nvp("length", length);
    // Checked before allocating: a damaged length such as 2^40 would otherwise request a
    // terabyte-sized string, and even a length of 65 is refused.
    if (length > longest_name)
        throw std::runtime_error("Unknown property value type in archive: a type name of " +
                                 std::to_string(length) + " bytes");
    std::string name(std::size_t(length), '\0');
    // A zero length reads no bytes; the empty name then matches no registry entry, and load_any
    // throws for it.
    if (length)
        archive.load_binary(name.data(), name.size());
    return name;
}

void write_type_name(binary_oarchive& archive, const std::string& name)
{
    archive << boost::serialization::make_nvp("type", name);
}

} // namespace

void save_any(binary_oarchive& archive, const boost::any& value)
{
    init_serialization_types<binary_oarchive>();
    if (value.empty()) {
        write_type_name(archive, empty_name);
        return;
    }
    const auto& serializers = SerializationTypesWrapper<binary_oarchive>::instance->serializers;
    // Linear scan in byte order of names; the first entry whose default value holds the same type
    // wins.
    for (const auto& [name, wrapper] : serializers) {
        if (wrapper->default_value.type() != value.type())
            continue;
        if (name.starts_with("wstring")) {
            save_any(archive, narrow_counterpart(name, value));
            return;
        }
        write_type_name(archive, name);
        if (is_nan_number(name, value)) {
            // A NaN number would not survive the program's readers; zero stands in for it.
            wrapper->save_value(archive, name == "double" ? boost::any(0.0) : boost::any(0.0f));
            return;
        }
        wrapper->save_value(archive, value);
        return;
    }
    throw std::runtime_error("Cannot archive a property value of the unregistered type " +
                             boost::core::demangle(value.type().name()));
}

void load_any(binary_iarchive& archive, boost::any& value)
{
    init_serialization_types<binary_iarchive>();
    const std::string name = read_type_name(archive);
    // save_any writes nothing after "empty", so returning here leaves the archive at the next
    // item.
    if (name == empty_name || name == unknown_name)
        return;
    const auto& serializers = SerializationTypesWrapper<binary_iarchive>::instance->serializers;
    const auto entry = serializers.find(name);
    if (entry == serializers.end())
        throw std::runtime_error("Unknown property value type in archive: \"" + printable(name) + "\"");
    entry->second->load_value(archive, value);
}

} // namespace qv
