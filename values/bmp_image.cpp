#include "values/bmp_image.h"

// The checked loader of the pixel bytes' vector.
#include "values/archive_counts.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/shared_ptr_132.hpp>
#include <boost/serialization/vector.hpp>

#include <zlib.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace qv::image {

namespace {

constexpr unsigned int current_version = 2;

void check_version(unsigned int version)
{
    if (version > current_version)
        throw std::runtime_error("Obsolete software");
}

std::vector<std::uint8_t> compress_bits(const std::vector<std::uint8_t>& bits)
{
    std::vector<std::uint8_t> packed;
    if (bits.empty())
        return packed;
    uLongf packed_size = compressBound(bits.size());
    packed.resize(packed_size);
    const int status = compress(packed.data(), &packed_size, bits.data(), bits.size());
    if (status != Z_OK)
        throw std::runtime_error("Cannot compress the bitmap's pixels (zlib status " + std::to_string(status) + ")");
    packed.resize(packed_size);
    return packed;
}

// Fills `bits` with exactly `size` bytes from `packed`, or throws: a block that does not
// decompress to the stored size is damaged, and a zero-filled tail would pass for pixels.
void uncompress_bits(const std::vector<std::uint8_t>& packed, std::uint32_t size, std::vector<std::uint8_t>& bits)
{
    if (size == 0 && packed.empty()) {
        bits.clear();
        return;
    }
    if (std::uint64_t(size) > max_expansion_ratio * packed.size())
        throw std::runtime_error("Damaged bitmap: " + std::to_string(packed.size()) +
                                 " compressed bytes cannot hold " + std::to_string(size) + " pixel bytes");
    std::vector<std::uint8_t> out(size);
    uLongf out_size = size;
    const int status = uncompress(out.data(), &out_size, packed.data(), packed.size());
    if (status != Z_OK || out_size != size)
        throw std::runtime_error("Damaged bitmap: the pixel block does not decompress to " + std::to_string(size) +
                                 " bytes (zlib status " + std::to_string(status) + ")");
    bits = std::move(out);
}

} // namespace

template <class Archive>
void bmp_image::save(Archive& ar, unsigned int version) const
{
    using boost::serialization::make_nvp;
    check_version(version);
    ar << make_nvp("width", width);
    ar << make_nvp("height", height);
    const auto a = static_cast<std::int32_t>(enum_a);
    const auto b = static_cast<std::int32_t>(enum_b);
    ar << make_nvp("enum_a", a);
    ar << make_nvp("enum_b", b);
    if (version < 2) {
        ar << make_nvp("bits", bits);
        return;
    }
    // The stored size is 32 bits wide; a larger bitmap would be cut short silently.
    if (bits.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("A bitmap of 4 GiB or more cannot be archived");
    const std::vector<std::uint8_t> packed = compress_bits(bits);
    const auto size = static_cast<std::uint32_t>(bits.size());
    ar << make_nvp("bits_uncompressed_size", size);
    ar << make_nvp("bits", packed);
}

template <class Archive>
void bmp_image::load(Archive& ar, unsigned int version)
{
    using boost::serialization::make_nvp;
    check_version(version);
    std::int32_t a = 0;
    std::int32_t b = 0;
    ar >> make_nvp("width", width);
    ar >> make_nvp("height", height);
    ar >> make_nvp("enum_a", a);
    ar >> make_nvp("enum_b", b);
    enum_a = format_t(a);
    enum_b = format_t(b);
    if (version < 2) {
        ar >> make_nvp("bits", bits);
        return;
    }
    std::uint32_t size = 0;
    std::vector<std::uint8_t> packed;
    ar >> make_nvp("bits_uncompressed_size", size);
    ar >> make_nvp("bits", packed);
    uncompress_bits(packed, size, bits);
}

template void bmp_image::save(boost::archive::binary_oarchive&, unsigned int) const;
template void bmp_image::load(boost::archive::binary_iarchive&, unsigned int);

} // namespace qv::image

// Pointer serialization of the bitmap for both binary archives, and the holder that
// shared pointers of Boost 1.32 archives used for a bitmap, with its cast to the counter
// base. Kept in this file: its static registrations must be linked wherever bitmaps are.
BOOST_CLASS_EXPORT_IMPLEMENT(qv::image::bmp_image)

namespace qv::image {
using legacy_bitmap_holder = boost_132::detail::sp_counted_base_impl<bmp_image*, boost::checked_deleter<bmp_image>>;
}
BOOST_CLASS_EXPORT_GUID(qv::image::legacy_bitmap_holder, "__shared_ptr_qv_image_bmp_image")
