#pragma once

// Boost 1.81 no longer refuses a class version above the registered one when loading; the
// value types check it themselves, so an archive from a newer program is not misread.

#include <boost/archive/archive_exception.hpp>

namespace qv {

inline void check_class_version(unsigned int stored, unsigned int registered)
{
    if (stored > registered)
        throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_class_version);
}

} // namespace qv
