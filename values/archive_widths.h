#pragma once

// Boost's binary archives write wchar_t and long at their native widths, 32 and 64 bits on
// this platform. The archive layouts fix wide texts as 16-bit UTF-16 units behind a 64-bit
// unit count, and the elements of long and unsigned long vectors as 32-bit integers, so
// these are written here explicitly:
//   - std::wstring values (through archive_wide_text), the first member of
//     std::pair<std::wstring, S> and the elements of std::vector<std::wstring>;
//   - std::vector<long> and std::vector<unsigned long>, whose elements must fit 32 bits on
//     saving (a wider value throws instead of being cut).
// The overloads below are more specialised than Boost's own, so every source file that
// serializes one of these types must include this header (values/archive_layouts.h does).
//
// Loading checks each stored count against the bytes left (archive_counts.h) and still
// grows the result chunk by chunk, so an input whose size cannot be known ends at its end
// rather than in a huge allocation.

#include "values/archive_counts.h"
#include "values/wide_text.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv::detail {

inline constexpr std::size_t archive_chunk = 4096;

template <class Archive>
void save_wide_text(Archive& ar, const std::wstring& text)
{
    const std::u16string units = wide_to_utf16(text);
    const std::uint64_t count = units.size();
    ar << boost::serialization::make_nvp("count", count);
    std::vector<unsigned char> bytes(units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    if (!bytes.empty())
        ar.save_binary(bytes.data(), bytes.size());
}

template <class Archive>
void load_wide_text(Archive& ar, std::wstring& text)
{
    std::uint64_t count = 0;
    ar >> boost::serialization::make_nvp("count", count);
    check_count(ar, count, 2);
    std::u16string units;
    std::array<unsigned char, 2 * archive_chunk> bytes;
    while (units.size() < count) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(archive_chunk, count - units.size()));
        ar.load_binary(bytes.data(), 2 * n);
        for (std::size_t i = 0; i < n; ++i)
            units += char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    text = utf16_to_wide(units);
}

template <class Archive>
void archive_wide_text(Archive& ar, std::wstring& text)
{
    if constexpr (Archive::is_saving::value)
        save_wide_text(ar, text);
    else
        load_wide_text(ar, text);
}

// A vector whose elements are archived as the 32-bit integer Stored, little-endian.
template <typename Stored, class Archive, typename Wide, class Allocator>
void save_narrowed_vector(Archive& ar, const std::vector<Wide, Allocator>& v)
{
    const boost::serialization::collection_size_type count(v.size());
    ar << BOOST_SERIALIZATION_NVP(count);
    std::vector<unsigned char> bytes;
    bytes.reserve(v.size() * 4);
    for (const Wide w : v) {
        if (w < Wide(std::numeric_limits<Stored>::min()) || w > Wide(std::numeric_limits<Stored>::max()))
            throw std::out_of_range("A long vector element (" + std::to_string(w) +
                                    ") does not fit the 32 bits it is archived in");
        const auto u = static_cast<std::uint32_t>(static_cast<Stored>(w));
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(u >> shift));
    }
    if (!bytes.empty())
        ar.save_binary(bytes.data(), bytes.size());
}

template <typename Stored, class Archive, typename Wide, class Allocator>
void load_narrowed_vector(Archive& ar, std::vector<Wide, Allocator>& v)
{
    boost::serialization::collection_size_type count;
    ar >> BOOST_SERIALIZATION_NVP(count);
    // Boost's own vector layout of library versions 4 and 5 carried an element version here.
    if (BOOST_SERIALIZATION_VECTOR_VERSIONED(ar.get_library_version())) {
        unsigned int item_version = 0;
        ar >> BOOST_SERIALIZATION_NVP(item_version);
    }
    check_count(ar, count, 4);
    v.clear();
    std::array<unsigned char, 4 * archive_chunk> bytes;
    while (v.size() < count) {
        const std::size_t n = std::min<std::size_t>(archive_chunk, count - v.size());
        ar.load_binary(bytes.data(), 4 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t u = std::uint32_t(bytes[4 * i]) | std::uint32_t(bytes[4 * i + 1]) << 8 |
                                    std::uint32_t(bytes[4 * i + 2]) << 16 | std::uint32_t(bytes[4 * i + 3]) << 24;
            v.push_back(Wide(static_cast<Stored>(u)));
        }
    }
}

template <typename Stored, class Archive, typename Wide, class Allocator>
void archive_narrowed_vector(Archive& ar, std::vector<Wide, Allocator>& v)
{
    if constexpr (Archive::is_saving::value)
        save_narrowed_vector<Stored>(ar, v);
    else
        load_narrowed_vector<Stored>(ar, v);
}

// Boost's collection layout (count, element version, elements) with wide elements.
template <class Archive, class Allocator>
void archive_wide_text_vector(Archive& ar, std::vector<std::wstring, Allocator>& v)
{
    using namespace boost::serialization;
    if constexpr (Archive::is_saving::value) {
        const collection_size_type count(v.size());
        const item_version_type item_version(version<std::wstring>::value);
        ar << BOOST_SERIALIZATION_NVP(count);
        ar << BOOST_SERIALIZATION_NVP(item_version);
        for (const std::wstring& text : v)
            save_wide_text(ar, text);
    } else {
        item_version_type item_version(0);
        const std::uint64_t count = load_collection_head(ar, least_archived_bytes<std::wstring>(), item_version);
        v.clear();
        for (std::uint64_t i = 0; i < count; ++i) {
            std::wstring text;
            load_wide_text(ar, text);
            v.push_back(std::move(text));
        }
    }
}

template <typename T>
concept archived_text = std::is_same_v<std::remove_const_t<T>, std::string> || std::is_same_v<std::remove_const_t<T>, std::wstring>;

template <class Archive, typename T>
void archive_pair_member(Archive& ar, const char* name, T& member)
{
    if constexpr (std::is_same_v<T, std::wstring>)
        archive_wide_text(ar, member);
    else if constexpr (std::is_same_v<T, std::string> && Archive::is_loading::value)
        load_text(ar, member);
    else
        ar& boost::serialization::make_nvp(name, member);
}

} // namespace qv::detail

namespace boost::serialization {

template <class Archive, class Allocator>
void serialize(Archive& ar, std::vector<long, Allocator>& v, const unsigned int /*version*/)
{
    qv::detail::archive_narrowed_vector<std::int32_t>(ar, v);
}

template <class Archive, class Allocator>
void serialize(Archive& ar, std::vector<unsigned long, Allocator>& v, const unsigned int /*version*/)
{
    qv::detail::archive_narrowed_vector<std::uint32_t>(ar, v);
}

template <class Archive, class Allocator>
void serialize(Archive& ar, std::vector<std::wstring, Allocator>& v, const unsigned int /*version*/)
{
    qv::detail::archive_wide_text_vector(ar, v);
}

// Pairs with a text member: wide texts in their own layout, narrow texts loaded with their
// length checked; the other member as Boost archives it. Chosen over Boost's own pair
// serializer by its constraint.
template <class Archive, class First, class Second>
    requires(qv::detail::archived_text<First> || qv::detail::archived_text<Second>)
void serialize(Archive& ar, std::pair<First, Second>& p, const unsigned int /*version*/)
{
    qv::detail::archive_pair_member(ar, "first", const_cast<std::remove_const_t<First>&>(p.first));
    qv::detail::archive_pair_member(ar, "second", p.second);
}

} // namespace boost::serialization
