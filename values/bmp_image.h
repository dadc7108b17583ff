#pragma once

// A bitmap as a property value: two 32-bit sizes, two enumerations that are carried through
// unchanged, and the pixel bytes. Nothing ties the length of `bits` to the sizes.
//
// Archived at class version 2 with the pixel bytes compressed by zlib; versions 0 and 1 hold
// the raw bytes and are still read. Bitmaps are tracked objects: one bitmap object saved
// twice into an archive is written once, then as a reference.

#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>

#include <cstdint>
#include <vector>

namespace qv::image {

class bmp_image {
public:
    // The two enumerations are not interpreted by this program; any 32-bit value is kept.
    enum class format_t : std::int32_t {};

    std::int32_t width = 0;
    std::int32_t height = 0;
    format_t enum_a{};
    format_t enum_b{};
    std::vector<std::uint8_t> bits;

    bool operator==(const bmp_image&) const = default;

    // Defined for boost::archive::binary_oarchive and binary_iarchive.
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// zlib cannot expand a deflate stream by more than this factor; a stored uncompressed size
// above it belongs to a damaged archive.
inline constexpr std::uint64_t max_expansion_ratio = 1032;

} // namespace qv::image

BOOST_CLASS_VERSION(qv::image::bmp_image, 2)
BOOST_CLASS_EXPORT_KEY2(qv::image::bmp_image, "qv_image_bmp_image")
