#pragma once

// Loading checks every stored count against the bytes the archive's input still holds
// before anything is sized from it: a count is only a few bytes, and a damaged or hostile
// one would otherwise ask for gigabytes before the read past the end could fail. A count
// of n items of at least b archived bytes each needs n * b bytes left; a larger one throws
// the archive's input_stream_error, as a read past the end would.
//
// The overloads below take over the loading of every std::vector, std::string (inside
// pairs, vectors and sets and as a value) and std::set of std::string from Boost, whose own
// loaders size their buffers from the stored counts; the layouts stay Boost's. They are
// more specialised than Boost's own, so every source file that loads one of these types
// must include this header (values/archive_layouts.h does, through archive_widths.h).

#include <boost/any.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/set.hpp>
#include <boost/serialization/vector.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv::detail {

// The bytes left in the archive's input; none when its stream buffer cannot seek (then
// counts cannot be checked: the standard file and string streams all can).
std::optional<std::uint64_t> bytes_left(boost::archive::binary_iarchive& ar);

// Throws input_stream_error unless `count` items of at least `least_bytes` bytes each fit
// in the bytes left.
void check_count(boost::archive::binary_iarchive& ar, std::uint64_t count, std::uint64_t least_bytes);

// A std::string in Boost's layout (its 64-bit length, then its bytes), the length checked.
void load_text(boost::archive::binary_iarchive& ar, std::string& text);

// The head of a collection of objects in Boost's layout: its count, then (after library
// version 3) the element version; the count checked for items of at least `least_bytes`.
std::uint64_t load_collection_head(boost::archive::binary_iarchive& ar, std::uint64_t least_bytes,
                                   boost::serialization::item_version_type& item_version);

// The fewest bytes one archived T can take (class information, written once per archive,
// not counted).
template <typename T>
constexpr std::uint64_t least_archived_bytes()
{
    using U = std::remove_const_t<T>;
    if constexpr (std::is_arithmetic_v<U>)
        return sizeof(U);
    else if constexpr (requires { typename U::first_type; typename U::second_type; })
        return least_archived_bytes<typename U::first_type>() + least_archived_bytes<typename U::second_type>();
    else if constexpr (requires { typename U::size_type; } || std::is_same_v<U, boost::any>)
        return 8; // texts and containers start with their 64-bit count, a property value with its type name's
    else
        return 1;
}

template <class U, class Allocator>
void load_checked_vector(boost::archive::binary_iarchive& ar, std::vector<U, Allocator>& v)
{
    using namespace boost::serialization;
    using raw_block = typename use_array_optimization<boost::archive::binary_iarchive>::template apply<U>::type;
    if constexpr (raw_block::value) {
        // Boost's layout of elements stored as one block.
        collection_size_type count;
        ar >> BOOST_SERIALIZATION_NVP(count);
        if (BOOST_SERIALIZATION_VECTOR_VERSIONED(ar.get_library_version())) {
            unsigned int item_version = 0;
            ar >> BOOST_SERIALIZATION_NVP(item_version);
        }
        check_count(ar, count, sizeof(U));
        v.resize(count);
        if (count != 0)
            ar >> make_array<U, collection_size_type>(v.data(), count);
    } else {
        item_version_type item_version(0);
        const std::uint64_t count = load_collection_head(ar, least_archived_bytes<U>(), item_version);
        if constexpr (std::is_same_v<U, std::string>) {
            v.clear();
            v.reserve(count);
            for (std::uint64_t i = 0; i < count; ++i)
                load_text(ar, v.emplace_back());
        } else {
            v.reserve(count);
            stl::collection_load_impl(ar, v, collection_size_type(count), item_version);
        }
    }
}

template <class Compare, class Allocator>
void load_checked_text_set(boost::archive::binary_iarchive& ar, std::set<std::string, Compare, Allocator>& s)
{
    s.clear();
    boost::serialization::item_version_type item_version(0);
    const std::uint64_t count = load_collection_head(ar, least_archived_bytes<std::string>(), item_version);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string text;
        load_text(ar, text);
        s.insert(s.end(), std::move(text));
    }
}

} // namespace qv::detail

namespace boost::serialization {

// long, unsigned long and wide-text elements have layouts of their own (archive_widths.h).
template <class U, class Allocator>
    requires(!std::is_same_v<U, long> && !std::is_same_v<U, unsigned long> && !std::is_same_v<U, std::wstring>)
void serialize(boost::archive::binary_iarchive& ar, std::vector<U, Allocator>& v, const unsigned int /*version*/)
{
    qv::detail::load_checked_vector(ar, v);
}

template <class Compare, class Allocator>
void serialize(boost::archive::binary_iarchive& ar, std::set<std::string, Compare, Allocator>& s,
               const unsigned int /*version*/)
{
    qv::detail::load_checked_text_set(ar, s);
}

} // namespace boost::serialization
