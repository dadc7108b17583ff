#pragma once

// A bool travels as one byte. Loading reads the byte as a number first: a damaged archive
// may hold any byte there, and only 0 and 1 are booleans.

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>

#include <cstdint>

namespace qv {

template <class Archive>
void archive_bool(Archive& ar, const char* name, bool& value)
{
    if constexpr (Archive::is_saving::value) {
        ar& boost::serialization::make_nvp(name, value);
    } else {
        std::uint8_t byte = 0;
        ar& boost::serialization::make_nvp(name, byte);
        if (byte > 1)
            throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error,
                                                    "a bool holds a byte other than 0 or 1");
        value = byte != 0;
    }
}

} // namespace qv
