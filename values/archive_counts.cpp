/*
 * Lets the loaders in archive_counts.h check stored counts against the input before sizing
 * anything. It reaches the binary input archive's stream buffer through a specialisation of
 * Boost's load_access, measures the bytes left by seeking to the end and back, and throws
 * input_stream_error when a count cannot fit. load_text and load_collection_head read Boost's
 * layouts, checking each count before use.
 */
#include "values/archive_counts.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/basic_binary_iprimitive.hpp>

#include <ios>
#include <limits>
#include <streambuf>

namespace qv::detail {

// Where the archive reads from. Boost keeps the stream buffer to itself but lets its
// primitive loader, load_access, reach it; the loader's specialisation for this type below
// hands it out.
struct archive_input_t {
    std::streambuf* buffer = nullptr;
};

} // namespace qv::detail

template <>
void boost::archive::load_access::load_primitive(boost::archive::binary_iarchive& ar, qv::detail::archive_input_t& input)
{
    using primitive_t = boost::archive::basic_binary_iprimitive<boost::archive::binary_iarchive, char, std::char_traits<char>>;
    // The archive's primitive base holds the stream buffer; the cast reaches it.
    input.buffer = &static_cast<primitive_t&>(ar).m_sb;
}

namespace qv::detail {

namespace {

std::streambuf& input_of(boost::archive::binary_iarchive& ar)
{
    archive_input_t input;
    boost::archive::load_access::load_primitive(ar, input);
    return *input.buffer;
}

} // namespace

std::optional<std::uint64_t> bytes_left(boost::archive::binary_iarchive& ar)
{
    std::streambuf& buffer = input_of(ar);
    const std::streampos here = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
    // A buffer that cannot seek reports -1; no bound can then be known.
    if (here == std::streampos(-1))
        return std::nullopt;
    const std::streampos end = buffer.pubseekoff(0, std::ios::end, std::ios::in);
    // Restores the read position even when seeking to the end failed, so the next load continues
    // where it stopped.
    buffer.pubseekpos(here, std::ios::in);
    if (end == std::streampos(-1) || end < here)
        return std::nullopt;
    return static_cast<std::uint64_t>(end - here);
}

void check_count(boost::archive::binary_iarchive& ar, std::uint64_t count, std::uint64_t least_bytes)
{
    if (count == 0)
        return;
    // Most counts fit in what the stream buffer already holds; only the others are worth
    // the seeks to the end and back.
    const std::streamsize buffered = input_of(ar).in_avail();
    // Dividing instead of multiplying keeps a huge count from overflowing.
    if (buffered > 0 && count <= static_cast<std::uint64_t>(buffered) / least_bytes)
        return;
    const std::optional<std::uint64_t> left = bytes_left(ar);
    if (!left)
        return;
    // For example, 10 items of at least 8 bytes with 50 bytes left: 50 / 8 = 6 < 10, so it throws.
    if (count > *left / least_bytes)
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error,
            ("a stored count of " + std::to_string(count) + " items of at least " + std::to_string(least_bytes) +
             " bytes exceeds the " + std::to_string(*left) + " bytes left")
                .c_str());
}

void load_text(boost::archive::binary_iarchive& ar, std::string& text)
{
    std::uint64_t length = 0;
    ar >> boost::serialization::make_nvp("length", length);
    check_count(ar, length, 1);
    // Sized only after the check, so a damaged length throws before allocating.
    text.resize(std::size_t(length));
    if (length != 0)
        ar.load_binary(text.data(), text.size());
}

std::uint64_t load_collection_head(boost::archive::binary_iarchive& ar, std::uint64_t least_bytes,
                                   boost::serialization::item_version_type& item_version)
{
    using namespace boost::serialization;
    collection_size_type count;
    ar >> BOOST_SERIALIZATION_NVP(count);
    // The element version exists in the layout only after library version 3.
    if (library_version_type(3) < ar.get_library_version())
        ar >> BOOST_SERIALIZATION_NVP(item_version);
    check_count(ar, count, least_bytes);
    return count;
}

} // namespace qv::detail
